// The "menu" member: menus and their items as resources in the shell. Every item knows its kind;
// an item, submenu or menu made with an `action` hears, on its own channel, the id of each item
// chosen in it.

class MenuItemBase extends Resource {
  #id;
  #kind;

  constructor(rid, id, kind) {
    super(rid);
    this.#id = id;
    this.#kind = kind;
  }

  get id() {
    return this.#id;
  }

  get kind() {
    return this.#kind;
  }

  // Passed to another command, an item is its resource id.
  [SERIALIZE_TO_BRIDGE]() {
    return this.rid;
  }

  static async create(kind, options = {}) {
    const { action, ...rest } = options;
    if (Object.hasOwn(rest, 'items') && Array.isArray(rest.items)) {
      rest.items = await Promise.all(rest.items.map(menuItemOf));
    }
    if (Object.hasOwn(rest, 'icon')) {
      rest.icon = iconArgument(rest.icon);
    }
    const answer =
      typeof action === 'function'
        ? await withChannel(action, (handler) =>
            invoke('plugin:menu|new', { kind, options: rest, handler }),
          )
        : await invoke('plugin:menu|new', { kind, options: rest });
    return new this(answer.rid, answer.id, kind);
  }
}

function askMenu(item, command, extra = {}) {
  return invoke(`plugin:menu|${command}`, { rid: item.rid, ...extra });
}

// The shell converts a logical position by the scale factor of the window it opens over; any
// other object with x and y counts as logical.
function typedPoint(at) {
  const unit = at instanceof PhysicalPosition ? 'Physical' : 'Logical';
  return { [unit]: { x: at.x, y: at.y } };
}

// Operations of menus and items; each kind takes those that MENU_OPERATIONS lists for it.
const MENU_ITEM_OPERATIONS = {
  text() {
    return askMenu(this, 'text');
  },
  async setText(text) {
    await askMenu(this, 'set_text', { text });
  },
  isEnabled() {
    return askMenu(this, 'is_enabled');
  },
  async setEnabled(enabled) {
    await askMenu(this, 'set_enabled', { enabled });
  },
  async setAccelerator(accelerator) {
    await askMenu(this, 'set_accelerator', { accelerator });
  },
  isChecked() {
    return askMenu(this, 'is_checked');
  },
  async setChecked(checked) {
    await askMenu(this, 'set_checked', { checked });
  },
  async setIcon(icon) {
    await askMenu(this, 'set_icon', { icon: iconArgument(icon) });
  },
  async append(items) {
    await askMenu(this, 'append', { items: await itemList(items) });
  },
  async prepend(items) {
    await askMenu(this, 'prepend', { items: await itemList(items) });
  },
  async insert(items, position) {
    await askMenu(this, 'insert', { items: await itemList(items), position });
  },
  async remove(item) {
    await askMenu(this, 'remove', { item });
  },
  async removeAt(position) {
    return itemFromAnswer(await askMenu(this, 'remove_at', { position }));
  },
  async items() {
    return (await askMenu(this, 'items')).map(itemFromAnswer);
  },
  async get(id) {
    return itemFromAnswer(await askMenu(this, 'get', { id }));
  },
  // At `at` (a dpi position) in `window` (a window or label), or at the cursor in the current
  // window; the chosen item reaches the actions.
  async popup(at, window) {
    const label = window === undefined || window === null ? null : labelOf(window);
    const point = at === undefined || at === null ? null : typedPoint(at);
    await askMenu(this, 'popup', { window: label, at: point });
  },
};

// The operations each kind offers.
const MENU_OPERATIONS = {
  Menu: ['append', 'prepend', 'insert', 'remove', 'removeAt', 'items', 'get', 'popup'],
  Submenu: [
    'append', 'prepend', 'insert', 'remove', 'removeAt', 'items', 'get', 'popup',
    'text', 'setText', 'isEnabled', 'setEnabled', 'setIcon',
  ],
  MenuItem: ['text', 'setText', 'isEnabled', 'setEnabled', 'setAccelerator'],
  Check: [
    'text', 'setText', 'isEnabled', 'setEnabled', 'setAccelerator', 'isChecked', 'setChecked',
  ],
  Icon: ['text', 'setText', 'isEnabled', 'setEnabled', 'setAccelerator', 'setIcon'],
  Predefined: ['text', 'setText'],
};

function menuClass(kind) {
  const made = class extends MenuItemBase {
    static new(options) {
      return this.create(kind, options);
    }
  };
  for (const name of MENU_OPERATIONS[kind]) {
    defineMethod(made.prototype, name, MENU_ITEM_OPERATIONS[name]);
  }
  return made;
}

class Menu extends menuClass('Menu') {
  static async default() {
    const { rid, id } = await invoke('plugin:menu|create_default');
    return new Menu(rid, id, 'Menu');
  }

  // The menu this one replaces, or null.
  async setAsAppMenu() {
    return itemFromAnswer(await invoke('plugin:menu|set_as_app_menu', { rid: this.rid }));
  }

  async setAsWindowMenu(window) {
    const label = window === undefined ? currentWindowLabel() : labelOf(window);
    return itemFromAnswer(
      await invoke('plugin:menu|set_as_window_menu', { rid: this.rid, window: label }),
    );
  }
}

class Submenu extends menuClass('Submenu') {
  async setAsWindowsMenuForNSApp() {
    await invoke('plugin:menu|set_as_windows_menu_for_nsapp', { rid: this.rid });
  }

  async setAsHelpMenuForNSApp() {
    await invoke('plugin:menu|set_as_help_menu_for_nsapp', { rid: this.rid });
  }
}

class MenuItem extends menuClass('MenuItem') {}
class CheckMenuItem extends menuClass('Check') {}
class IconMenuItem extends menuClass('Icon') {}
class PredefinedMenuItem extends menuClass('Predefined') {}

const MENU_CLASSES = {
  Menu,
  Submenu,
  MenuItem,
  Check: CheckMenuItem,
  Icon: IconMenuItem,
  Predefined: PredefinedMenuItem,
};

function itemFromAnswer(answer) {
  if (answer === null || answer === undefined) {
    return null;
  }
  const { rid, id, kind } = answer;
  const made = MENU_CLASSES[kind];
  return made ? new made(rid, id, kind) : null;
}

// An item given as options is made first; its kind follows from the options' own keys.
function menuItemOf(item) {
  if (item instanceof MenuItemBase) {
    return item;
  }
  if (Object.hasOwn(item, 'item')) {
    return PredefinedMenuItem.new(item);
  }
  if (Object.hasOwn(item, 'items')) {
    return Submenu.new(item);
  }
  if (Object.hasOwn(item, 'checked')) {
    return CheckMenuItem.new(item);
  }
  if (Object.hasOwn(item, 'icon')) {
    return IconMenuItem.new(item);
  }
  return MenuItem.new(item);
}

function itemList(items) {
  return Promise.all((Array.isArray(items) ? items : [items]).map(menuItemOf));
}

const menu = {
  Menu,
  Submenu,
  MenuItem,
  CheckMenuItem,
  IconMenuItem,
  PredefinedMenuItem,
};
