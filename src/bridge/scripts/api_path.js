// The "path" member: the platform's base directories and path operations, all answered by the
// shell; the separator and delimiter come from the path plugin's page script.

const BaseDirectory = Object.freeze({
  Audio: 1,
  Cache: 2,
  Config: 3,
  Data: 4,
  LocalData: 5,
  Document: 6,
  Download: 7,
  Picture: 8,
  Public: 9,
  Video: 10,
  Resource: 11,
  Temp: 12,
  AppConfig: 13,
  AppData: 14,
  AppLocalData: 15,
  AppCache: 16,
  AppLog: 17,
  Desktop: 18,
  Executable: 19,
  Font: 20,
  Home: 21,
  Runtime: 22,
  Template: 23,
});

const path = { BaseDirectory };

// audioDir(), appDataDir(), ...: one per base directory.
for (const [name, directory] of Object.entries(BaseDirectory)) {
  const method = `${name[0].toLowerCase()}${name.slice(1)}Dir`;
  path[method] = async () => invoke('plugin:path|resolve_directory', { directory });
}

Object.assign(path, {
  sep() {
    return BRIDGE.plugins.path.sep;
  },
  delimiter() {
    return BRIDGE.plugins.path.delimiter;
  },
  async resolveResource(resourcePath) {
    return invoke('plugin:path|resolve_directory', {
      directory: BaseDirectory.Resource,
      path: resourcePath,
    });
  },
  async join(...paths) {
    return invoke('plugin:path|join', { paths });
  },
  async resolve(...paths) {
    return invoke('plugin:path|resolve', { paths });
  },
  async normalize(path) {
    return invoke('plugin:path|normalize', { path });
  },
  async dirname(path) {
    return invoke('plugin:path|dirname', { path });
  },
  async extname(path) {
    return invoke('plugin:path|extname', { path });
  },
  // `ext`, when given, is taken off the end of the name.
  async basename(path, ext) {
    return invoke('plugin:path|basename', ext === undefined ? { path } : { path, ext });
  },
  async isAbsolute(path) {
    return invoke('plugin:path|is_absolute', { path });
  },
});
