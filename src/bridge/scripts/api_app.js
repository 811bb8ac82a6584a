// The "app" member: the application's identity and the runtime's, and its application-wide
// operations.

// Questions answered as they come: [method, command].
const APP_QUERIES = [
  ['getName', 'name'],
  ['getVersion', 'version'],
  ['getIdentifier', 'identifier'],
  ['getBundleType', 'bundle_type'],
  ['getToolkitVersion', 'toolkit_version'],
  ['supportsMultipleWindows', 'supports_multiple_windows'],
  ['fetchDataStoreIdentifiers', 'fetch_data_store_identifiers'],
];

const app = {};
for (const [method, command] of APP_QUERIES) {
  app[method] = async () => invoke(`plugin:app|${command}`);
}

Object.assign(app, {
  async show() {
    await invoke('plugin:app|app_show');
  },
  async hide() {
    await invoke('plugin:app|app_hide');
  },
  async setTheme(theme) {
    await invoke('plugin:app|set_app_theme', { theme });
  },
  async setDockVisibility(visible) {
    await invoke('plugin:app|set_dock_visibility', { visible });
  },
  async removeDataStore(uuid) {
    await invoke('plugin:app|remove_data_store', { uuid });
  },
  async exit(code = 0) {
    await invoke('plugin:app|exit', { code });
  },
  // The application's icon, as an image resource; null when it has none.
  async defaultWindowIcon() {
    const rid = await invoke('plugin:app|default_window_icon');
    return rid === null || rid === undefined ? null : new Image(rid);
  },
  // The application's own events: the handler receives each payload.
  addListener(event, handler) {
    return addPluginListener('app', event, handler);
  },
});
