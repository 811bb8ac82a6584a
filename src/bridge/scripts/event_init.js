Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
  value: function dispatchEvent(event, ids) {
    const table = window.__internal_unstable_listeners_object_id__ || {};
    const listeners = table[event.event] || {};
    for (const id of ids) {
      const handlerId = listeners[id];
      if (handlerId !== undefined) {
        window.__VELMORA_BRIDGE__.runCallback(handlerId, { ...event, id });
      }
    }
  },
});
