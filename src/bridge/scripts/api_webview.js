// The "webview" member: the current web view and the others, each operation sending
// "plugin:webview|<command>" with the web view's label.

// Operations on a web view: [method, command, how the answer is read].
const WEBVIEW_QUERIES = [
  ['position', 'webview_position', physicalPosition],
  ['size', 'webview_size', physicalSize],
];

const WEBVIEW_ACTIONS = [
  ['close', 'webview_close'],
  ['hide', 'webview_hide'],
  ['show', 'webview_show'],
  ['setFocus', 'set_webview_focus'],
  ['toggleDevtools', 'internal_toggle_devtools'],
  ['clearAllBrowsingData', 'clear_all_browsing_data'],
  ['print', 'print'],
];

// {label, value}
const WEBVIEW_SETTERS = [
  ['setPosition', 'set_webview_position'],
  ['setSize', 'set_webview_size'],
  ['setZoom', 'set_webview_zoom'],
  ['setAutoResize', 'set_webview_auto_resize'],
  ['setBackgroundColor', 'set_webview_background_color'],
];

function labelOf(windowOrLabel) {
  return typeof windowOrLabel === 'string' ? windowOrLabel : windowOrLabel.label;
}

class Webview {
  window;
  label;

  constructor(window, label) {
    this.window = typeof window === 'string' ? new Window(window) : window;
    this.label = label;
  }

  static getCurrent() {
    return getCurrentWebview();
  }

  static getAll() {
    return getAllWebviews();
  }

  static async getByLabel(label) {
    return (await getAllWebviews()).find((webview) => webview.label === label) ?? null;
  }

  static async create(window, label, options = {}) {
    await invoke('plugin:webview|create_webview', {
      windowLabel: labelOf(window),
      options: { ...options, label },
    });
    return new this(window, label);
  }

  listen(event, handler) {
    return listen(event, handler, { target: { kind: 'Webview', label: this.label } });
  }

  once(event, handler) {
    return once(event, handler, { target: { kind: 'Webview', label: this.label } });
  }

  emit(event, payload) {
    return emit(event, payload);
  }

  emitTo(target, event, payload) {
    return emitTo(target, event, payload);
  }

  async reparent(window) {
    await invoke('plugin:webview|reparent', { label: this.label, window: labelOf(window) });
  }

  onDragDropEvent(handler) {
    return listenDragDrop((name, one) => this.listen(name, one), handler);
  }
}

for (const [method, command, read] of WEBVIEW_QUERIES) {
  defineMethod(Webview.prototype, method, async function () {
    return read(await invoke(`plugin:webview|${command}`, { label: this.label }));
  });
}
for (const [method, command] of WEBVIEW_ACTIONS) {
  defineMethod(Webview.prototype, method, async function () {
    await invoke(`plugin:webview|${command}`, { label: this.label });
  });
}
for (const [method, command] of WEBVIEW_SETTERS) {
  defineMethod(Webview.prototype, method, async function (value) {
    await invoke(`plugin:webview|${command}`, { label: this.label, value });
  });
}

function getCurrentWebview() {
  return new Webview(getCurrentWindow(), currentWebviewLabel());
}

// The shell answers each web view as {label, windowLabel}.
async function getAllWebviews() {
  if (mocked.windows) {
    return mocked.windows.all.map((label) => new Webview(label, label));
  }
  const answer = await invoke('plugin:webview|get_all_webviews');
  return answer.map((webview) => new Webview(webview.windowLabel, webview.label));
}

const webviewMember = { Webview, getCurrentWebview, getAllWebviews };
