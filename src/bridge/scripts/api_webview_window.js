// The "webviewWindow" member: a window and the web view of the same label as one object. Where
// both have an operation of the same name, the window's is kept.

class WebviewWindow extends Window {
  window;

  constructor(label) {
    super(label);
    this.window = this;
  }

  static getCurrent() {
    return getCurrentWebviewWindow();
  }

  static getAll() {
    return getAllWebviewWindows();
  }

  static async getByLabel(label) {
    return (await getAllWebviewWindows()).find((window) => window.label === label) ?? null;
  }

  static async create(label, options = {}) {
    await invoke('plugin:webview|create_webview_window', { options: { ...options, label } });
    return new this(label);
  }
}

for (const name of Object.getOwnPropertyNames(Webview.prototype)) {
  if (!(name in WebviewWindow.prototype)) {
    const { value } = Object.getOwnPropertyDescriptor(Webview.prototype, name);
    defineMethod(WebviewWindow.prototype, name, value);
  }
}

function getCurrentWebviewWindow() {
  return new WebviewWindow(currentWindowLabel());
}

async function getAllWebviewWindows() {
  return (await windowLabels()).map((label) => new WebviewWindow(label));
}

const webviewWindowMember = { WebviewWindow, getCurrentWebviewWindow, getAllWebviewWindows };
