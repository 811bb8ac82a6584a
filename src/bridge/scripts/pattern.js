(function () {
  function deepFreeze(object) {
    for (const value of Object.values(object)) {
      if (typeof value === 'object' && value !== null) {
        deepFreeze(value);
      }
    }
    return Object.freeze(object);
  }
  Object.defineProperty(window, '__VELMORA_PATTERN__', { value: deepFreeze(__TEMPLATE_pattern__) });
})();
