// The "tray" member: tray icons that the page makes, each a resource with an id of its own. The
// icon's pointer events reach the `action` of its options through its own channel.

// The options the shell reads, without the page's action.
function trayOptions(options) {
  const { action, ...rest } = options;
  if (Object.hasOwn(rest, 'icon')) {
    rest.icon = iconArgument(rest.icon);
  }
  return rest;
}

// Pointer events arrive with physical positions; a rectangle is {position, size}.
function trayEvent(received) {
  const { position, rect } = received;
  return {
    ...received,
    ...(position ? { position: physicalPosition(position) } : {}),
    ...(rect
      ? { rect: { position: physicalPosition(rect.position), size: physicalSize(rect.size) } }
      : {}),
  };
}

// Setters of a tray icon: [method, command, argument names].
const TRAY_SETTERS = [
  ['setIcon', 'set_icon', ['icon']],
  ['setMenu', 'set_menu', ['menu']],
  ['setTooltip', 'set_tooltip', ['tooltip']],
  ['setTitle', 'set_title', ['title']],
  ['setVisible', 'set_visible', ['visible']],
  ['setTempDirPath', 'set_temp_dir_path', ['path']],
  ['setIconAsTemplate', 'set_icon_as_template', ['asTemplate']],
  ['setIconWithAsTemplate', 'set_icon_with_as_template', ['icon', 'asTemplate']],
  ['setShowMenuOnLeftClick', 'set_show_menu_on_left_click', ['onLeft']],
];

class TrayIcon extends Resource {
  #id;

  constructor(rid, id) {
    super(rid);
    this.#id = id;
  }

  get id() {
    return this.#id;
  }

  static async new(options = {}) {
    const onmessage = (received) => {
      if (typeof options.action === 'function') {
        options.action(trayEvent(received));
      }
    };
    const answer = await withChannel(onmessage, (handler) =>
      invoke('plugin:tray|new', { options: trayOptions(options), handler }),
    );
    return new TrayIcon(answer.rid, answer.id);
  }

  static async getById(id) {
    const rid = await invoke('plugin:tray|get_by_id', { id });
    return rid === null || rid === undefined ? null : new TrayIcon(rid, id);
  }

  static async removeById(id) {
    await invoke('plugin:tray|remove_by_id', { id });
  }
}

for (const [method, command, names] of TRAY_SETTERS) {
  // A value the caller leaves out is left out of the call, so that the shell reads it as absent.
  defineMethod(TrayIcon.prototype, method, async function (...values) {
    const args = names
      .map((name, index) => [name, values[index]])
      .filter(([, value]) => value !== undefined)
      .map(([name, value]) => [name, name === 'icon' ? iconArgument(value) : value]);
    await invoke(`plugin:tray|${command}`, { rid: this.rid, ...Object.fromEntries(args) });
  });
}

const tray = { TrayIcon };
