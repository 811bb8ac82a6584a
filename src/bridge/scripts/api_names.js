// The names this API shares with the shell; the other modules of the API take them from here.
const BRIDGE = window.__VELMORA_BRIDGE__;
const EVENT_INTERNALS = window.__VELMORA_EVENTS__;
const SERIALIZE_TO_BRIDGE = '__VELMORA_TO_BRIDGE__';
const CHANNEL_PREFIX = '__CHANNEL__:';

// The events the shell sends about windows and web views.
const BuiltInEvent = Object.freeze({
  Created: 'velmora://created',
  CloseRequested: 'velmora://close-requested',
  Destroyed: 'velmora://destroyed',
  Focus: 'velmora://focus',
  Blur: 'velmora://blur',
  Move: 'velmora://move',
  Resize: 'velmora://resize',
  ScaleChange: 'velmora://scale-change',
  ThemeChanged: 'velmora://theme-changed',
  DragEnter: 'velmora://drag-enter',
  DragOver: 'velmora://drag-over',
  DragDrop: 'velmora://drag-drop',
  DragLeave: 'velmora://drag-leave',
});

// "is_always_on_top" -> "isAlwaysOnTop": a command's name in the page's own conventions.
function camelCase(command) {
  return command.replace(/_([a-z])/g, (_, letter) => letter.toUpperCase());
}

// Adds methods the way a class body would: not enumerable, replaceable until frozen.
function defineMethod(target, name, method) {
  Object.defineProperty(target, name, { value: method, writable: true, configurable: true });
}
