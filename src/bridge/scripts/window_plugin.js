document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || !(event.target instanceof Element)) {
    return;
  }
  if (!event.target.closest('[data-velmora-drag-region]')) {
    return;
  }
  const command =
    event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
  window.__VELMORA_BRIDGE__.invoke(command).catch(() => {});
});
