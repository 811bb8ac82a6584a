(function () {
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;
  const internals = window.__VELMORA_BRIDGE__;
  const callbacks = {};

  // Random ids are drawn in batches: one call into the engine's generator serves many calls.
  const randomIds = new Uint32Array(64);
  let nextRandomId = randomIds.length;
  function randomId() {
    if (nextRandomId === randomIds.length) {
      window.crypto.getRandomValues(randomIds);
      nextRandomId = 0;
    }
    return randomIds[nextRandomId++];
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath);
    // WebKitGTK serves custom schemes directly; WebView2 only serves them under http(s) hosts.
    return osName === 'linux'
      ? `${protocol}://localhost/${path}`
      : `${protocolScheme}://${protocol}.localhost/${path}`;
  }

  function unusedId() {
    let id = randomId();
    while (id in callbacks) {
      id = randomId();
    }
    return id;
  }

  function transformCallback(callback, once = false) {
    const id = unusedId();
    callbacks[id] = (data) => {
      if (once) {
        delete callbacks[id];
      }
      return callback && callback(data);
    };
    return id;
  }

  function unregisterCallback(id) {
    delete callbacks[id];
  }

  function removeCallbacks(first, second) {
    delete callbacks[first];
    delete callbacks[second];
  }

  function runCallback(id, data) {
    const callback = callbacks[id];
    if (callback) {
      callback(data);
    } else {
      console.warn(`[velmora] no callback with id ${id}; the page may have been reloaded`);
    }
  }

  // Calls made before "ipc" exists wait here and are retried every 50 ms.
  const pending = [];
  let retryTimer = null;
  function flushPending() {
    if (!internals.ipc) {
      return;
    }
    clearInterval(retryTimer);
    retryTimer = null;
    pending.splice(0).forEach((send) => send());
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      // The two one-shot callbacks of a call: whichever runs removes both.
      const callback = unusedId();
      callbacks[callback] = (response) => {
        removeCallbacks(callback, error);
        resolve(response);
      };
      const error = unusedId();
      callbacks[error] = (reason) => {
        removeCallbacks(callback, error);
        reject(reason);
      };
      const send = () => internals.ipc({ cmd, callback, error, payload, options });
      if (internals.ipc) {
        send();
      } else {
        pending.push(send);
        retryTimer = retryTimer || setInterval(flushPending, 50);
      }
    });
  }

  for (const [name, value] of Object.entries({
    convertFileSrc,
    transformCallback,
    unregisterCallback,
    runCallback,
    callbacks,
    invoke,
  })) {
    Object.defineProperty(internals, name, { value });
  }
})();
