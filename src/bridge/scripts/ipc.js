Object.defineProperty(window.__VELMORA_BRIDGE__, 'ipc', {
  value: function ipc(message) {
    window.__VELMORA_BRIDGE__.postMessage(message);
  },
});
