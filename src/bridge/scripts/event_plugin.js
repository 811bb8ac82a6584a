Object.defineProperty(window, '__VELMORA_EVENTS__', {
  value: Object.freeze({
    unregisterListener(event, eventId) {
      const table = window.__internal_unstable_listeners_object_id__ || {};
      if (table[event]) {
        delete table[event][eventId];
      }
    },
  }),
});
