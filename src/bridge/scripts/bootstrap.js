Object.defineProperty(window, 'isVelmoraShell', { value: true });
if (!window.__VELMORA_BRIDGE__) {
  Object.defineProperty(window, '__VELMORA_BRIDGE__', { value: { plugins: {} } });
}
