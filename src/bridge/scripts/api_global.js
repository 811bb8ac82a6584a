// The global API object. Its members cannot be replaced, and they, their classes and the classes'
// prototypes are frozen; the object itself stays open for the members of the plugins' API texts.

function freezeMember(member) {
  for (const value of Object.values(member)) {
    if (typeof value === 'function') {
      // A class with the classes it extends.
      let made = value;
      while (made && made !== Function.prototype) {
        Object.freeze(made);
        if (made.prototype) {
          Object.freeze(made.prototype);
        }
        made = Object.getPrototypeOf(made);
      }
    } else if (typeof value === 'object' && value !== null) {
      Object.freeze(value);
    }
  }
  return Object.freeze(member);
}

const velmora = {};
for (const [name, member] of Object.entries({
  app,
  core,
  dpi,
  event: eventMember,
  image,
  menu,
  mocks,
  path,
  tray,
  webview: webviewMember,
  webviewWindow: webviewWindowMember,
  window: windowMember,
})) {
  Object.defineProperty(velmora, name, { value: freezeMember(member), enumerable: true });
}
Object.defineProperty(window, 'velmora', { value: velmora, enumerable: true });
