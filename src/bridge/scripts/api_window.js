// The "window" member: the current window and the others by label, each operation sending
// "plugin:window|<command>" with the window's label; monitors and the cursor position; handlers
// for the built-in window events.

const UserAttentionType = Object.freeze({ Critical: 1, Informational: 2 });

function monitor(answer) {
  if (answer === null || answer === undefined) {
    return null;
  }
  const { workArea } = answer;
  return {
    name: answer.name ?? null,
    size: physicalSize(answer.size),
    position: physicalPosition(answer.position),
    workArea: workArea
      ? { size: physicalSize(workArea.size), position: physicalPosition(workArea.position) }
      : null,
    scaleFactor: answer.scaleFactor,
  };
}

// Questions about a window, answered as they come or read into the API's own shapes.
const WINDOW_QUERIES = [
  ['scale_factor'],
  ['inner_position', physicalPosition],
  ['outer_position', physicalPosition],
  ['inner_size', physicalSize],
  ['outer_size', physicalSize],
  ['is_fullscreen'],
  ['is_minimized'],
  ['is_maximized'],
  ['is_focused'],
  ['is_decorated'],
  ['is_resizable'],
  ['is_maximizable'],
  ['is_minimizable'],
  ['is_closable'],
  ['is_visible'],
  ['is_enabled'],
  ['is_always_on_top'],
  ['title'],
  ['theme'],
  ['current_monitor', monitor],
  ['activity_name'],
  ['scene_identifier'],
];

// Actions on a window that take nothing but its label.
const WINDOW_ACTIONS = [
  'center',
  'close',
  'destroy',
  'hide',
  'show',
  'maximize',
  'minimize',
  'unmaximize',
  'unminimize',
  'toggle_maximize',
  'internal_toggle_maximize',
  'set_focus',
  'start_dragging',
];

// Operations that set one value of a window: {label, value}.
const WINDOW_SETTERS = [
  'request_user_attention',
  'set_always_on_bottom',
  'set_always_on_top',
  'set_background_color',
  'set_badge_count',
  'set_badge_label',
  'set_closable',
  'set_content_protected',
  'set_cursor_grab',
  'set_cursor_icon',
  'set_cursor_position',
  'set_cursor_visible',
  'set_decorations',
  'set_effects',
  'set_enabled',
  'set_focusable',
  'set_fullscreen',
  'set_fullscreen_on_monitor',
  'set_icon',
  'set_ignore_cursor_events',
  'set_max_size',
  'set_maximizable',
  'set_min_size',
  'set_minimizable',
  'set_overlay_icon',
  'set_position',
  'set_progress_bar',
  'set_resizable',
  'set_shadow',
  'set_simple_fullscreen',
  'set_size',
  'set_size_constraints',
  'set_skip_taskbar',
  'set_theme',
  'set_title',
  'set_title_bar_style',
  'set_visible_on_all_workspaces',
  'start_resize_dragging',
];

// Handed to a close-request handler; without preventDefault() the window is destroyed.
class CloseRequestedEvent {
  event;
  id;
  #prevented = false;

  constructor(received) {
    this.event = received.event;
    this.id = received.id;
  }

  preventDefault() {
    this.#prevented = true;
  }

  isPreventDefault() {
    return this.#prevented;
  }
}

// Listens to several events at once; the answer stops them all.
async function listenAll(events, listenOne) {
  const stops = await Promise.all(events.map(listenOne));
  return async () => {
    await Promise.all(stops.map((stop) => stop()));
  };
}

// Drag and drop arrives as four events, handed on as one with its type.
function listenDragDrop(listenOne, handler) {
  const types = [
    [BuiltInEvent.DragEnter, 'enter'],
    [BuiltInEvent.DragOver, 'over'],
    [BuiltInEvent.DragDrop, 'drop'],
    [BuiltInEvent.DragLeave, 'leave'],
  ];
  return listenAll(types, ([name, type]) =>
    listenOne(name, (received) => {
      const payload = received.payload || {};
      handler({
        ...received,
        payload: {
          ...payload,
          type,
          position: payload.position ? physicalPosition(payload.position) : undefined,
        },
      });
    }),
  );
}

class Window {
  label;

  constructor(label) {
    this.label = label;
  }

  static getCurrent() {
    return getCurrentWindow();
  }

  static getAll() {
    return getAllWindows();
  }

  static async getByLabel(label) {
    return (await getAllWindows()).find((window) => window.label === label) ?? null;
  }

  static async create(label, options = {}) {
    await invoke('plugin:window|create', { options: { ...options, label } });
    return new this(label);
  }

  listen(event, handler) {
    return listen(event, handler, { target: { kind: 'Window', label: this.label } });
  }

  once(event, handler) {
    return once(event, handler, { target: { kind: 'Window', label: this.label } });
  }

  emit(event, payload) {
    return emit(event, payload);
  }

  emitTo(target, event, payload) {
    return emitTo(target, event, payload);
  }

  onResized(handler) {
    return this.listen(BuiltInEvent.Resize, (received) =>
      handler({ ...received, payload: physicalSize(received.payload) }),
    );
  }

  onMoved(handler) {
    return this.listen(BuiltInEvent.Move, (received) =>
      handler({ ...received, payload: physicalPosition(received.payload) }),
    );
  }

  // Listening takes the close over: the shell leaves a close request to the listening page.
  onCloseRequested(handler) {
    return this.listen(BuiltInEvent.CloseRequested, async (received) => {
      const request = new CloseRequestedEvent(received);
      await handler(request);
      if (!request.isPreventDefault()) {
        await this.destroy().catch((reason) => console.error(reason));
      }
    });
  }

  onFocusChanged(handler) {
    return listenAll(
      [
        [BuiltInEvent.Focus, true],
        [BuiltInEvent.Blur, false],
      ],
      ([name, focused]) =>
        this.listen(name, (received) => handler({ ...received, payload: focused })),
    );
  }

  onScaleChanged(handler) {
    return this.listen(BuiltInEvent.ScaleChange, (received) =>
      handler({
        ...received,
        payload: {
          scaleFactor: received.payload.scaleFactor,
          size: physicalSize(received.payload.size),
        },
      }),
    );
  }

  onThemeChanged(handler) {
    return this.listen(BuiltInEvent.ThemeChanged, handler);
  }

  onDragDropEvent(handler) {
    return listenDragDrop((name, one) => this.listen(name, one), handler);
  }
}

for (const [command, read] of WINDOW_QUERIES) {
  defineMethod(Window.prototype, camelCase(command), async function () {
    const answer = await invoke(`plugin:window|${command}`, { label: this.label });
    return read ? read(answer) : answer;
  });
}
for (const command of WINDOW_ACTIONS) {
  defineMethod(Window.prototype, camelCase(command), async function () {
    await invoke(`plugin:window|${command}`, { label: this.label });
  });
}
for (const command of WINDOW_SETTERS) {
  defineMethod(Window.prototype, camelCase(command), async function (value) {
    await invoke(`plugin:window|${command}`, { label: this.label, value });
  });
}

function getCurrentWindow() {
  return new Window(currentWindowLabel());
}

async function windowLabels() {
  return mocked.windows ? mocked.windows.all : await invoke('plugin:window|get_all_windows');
}

async function getAllWindows() {
  return (await windowLabels()).map((label) => new Window(label));
}

async function availableMonitors() {
  return (await invoke('plugin:window|available_monitors')).map(monitor);
}

async function primaryMonitor() {
  return monitor(await invoke('plugin:window|primary_monitor'));
}

async function monitorFromPoint(x, y) {
  return monitor(await invoke('plugin:window|monitor_from_point', { x, y }));
}

async function cursorPosition() {
  return physicalPosition(await invoke('plugin:window|cursor_position'));
}

async function currentMonitor() {
  return getCurrentWindow().currentMonitor();
}

const windowMember = {
  Window,
  CloseRequestedEvent,
  UserAttentionType,
  getCurrentWindow,
  getAllWindows,
  availableMonitors,
  primaryMonitor,
  monitorFromPoint,
  cursorPosition,
  currentMonitor,
};
