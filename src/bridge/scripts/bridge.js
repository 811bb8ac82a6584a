(function () {
  'use strict';
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  const invokeKey = __TEMPLATE_invoke_key__;
  const processIpcMessage = __RAW_process_ipc_message_fn__;
  const internals = window.__VELMORA_BRIDGE__;
  // The engine's own functions, kept before any page script runs, so that a page replacing
  // fetch or JSON never sees the invoke key.
  const nativeFetch = window.fetch.bind(window);
  const stringify = JSON.stringify;
  // The key's member closes every posted envelope; written once, by the engine's JSON.
  const keyFieldAndEnd =
    ',' + stringify('__VELMORA_INVOKE_KEY__') + ':' + stringify(invokeKey) + '}';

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
    // The encoding function's hooks see the page's own values only; the key joins the envelope
    // afterwards, written by the engine's JSON.
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
    });
    window.ipc.postMessage(data.slice(0, -1) + keyFieldAndEnd);
  }

  function sendIpcMessage(message) {
    if (customProtocolIpcFailed) {
      sendByPostedMessage(message);
      return;
    }
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = processIpcMessage(payload);
    // The objects that carry the key have no prototype: the engine reads every member of a
    // request's options and headers, and would otherwise run getters that the page put on
    // Object.prototype (signal, Symbol.iterator...) with the key-carrying object as `this`.
    const headers = {
      __proto__: null,
      ...((options && options.headers) || {}),
      'Content-Type': contentType,
      'Velmora-Callback': `${callback}`,
      'Velmora-Error': `${error}`,
      'Velmora-Invoke-Key': invokeKey,
    };
    const init = { __proto__: null, method: 'POST', body: data, headers };
    nativeFetch(internals.convertFileSrc(cmd, 'ipc'), init).then(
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
