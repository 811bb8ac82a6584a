(function () {
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  const invokeKey = __TEMPLATE_invoke_key__;
  const processIpcMessage = __RAW_process_ipc_message_fn__;
  const internals = window.__VELMORA_BRIDGE__;

  // Once a request has failed in this page, every later call goes by posted message.
  let customProtocolIpcFailed = false;

  function readAnswer(response, callback, error) {
    const callbackId = response.headers.get('Velmora-Response') === 'ok' ? callback : error;
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0];
    let body;
    if (contentType === 'application/json') {
      body = response.json();
    } else if (contentType === 'text/plain') {
      body = response.text();
    } else {
      body = response.arrayBuffer();
    }
    return body.then((data) => internals.runCallback(callbackId, data));
  }

  function sendByPostedMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
      __VELMORA_INVOKE_KEY__: invokeKey,
    });
    window.ipc.postMessage(data);
  }

  function sendIpcMessage(message) {
    if (customProtocolIpcFailed) {
      sendByPostedMessage(message);
      return;
    }
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = processIpcMessage(payload);
    const headers = new Headers((options && options.headers) || {});
    headers.set('Content-Type', contentType);
    headers.set('Velmora-Callback', String(callback));
    headers.set('Velmora-Error', String(error));
    headers.set('Velmora-Invoke-Key', invokeKey);
    fetch(internals.convertFileSrc(cmd, 'ipc'), { method: 'POST', body: data, headers }).then(
      (response) => readAnswer(response, callback, error),
      (reason) => {
        console.warn(
          `IPC custom protocol failed for ${cmd} on ${osName}, falling back to postMessage; ` +
            `${fetchChannelDataCommand} goes the same way`,
          reason,
        );
        customProtocolIpcFailed = true;
        sendByPostedMessage(message);
      },
    );
  }

  Object.defineProperty(internals, 'postMessage', { value: sendIpcMessage });
})();
