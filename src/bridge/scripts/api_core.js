// The "core" member: the bridge call itself, callbacks, channels, plugin listeners and resources.
// Every operation of the API calls the bridge through `invoke` here, so that a mock set through
// the "mocks" member replaces the bridge for all of them.
//
// The classes declare their instance fields, which defines them on the instance: an accessor that
// a page puts on Object.prototype never sees the assignments in the constructors.

// Page-side replacements of the bridge internals; null while the bridge itself serves.
const mocked = Object.seal(
  Object.assign(Object.create(null), { invoke: null, convertFileSrc: null, windows: null }),
);

function invoke(cmd, args = {}, options) {
  const handler = mocked.invoke;
  if (handler) {
    // A handler that throws rejects the call, as a refusal of the shell would.
    return new Promise((resolve) => resolve(handler(cmd, args, options)));
  }
  return BRIDGE.invoke(cmd, args, options);
}

function transformCallback(callback, once = false) {
  return BRIDGE.transformCallback(callback, once);
}

function convertFileSrc(filePath, protocol = 'asset') {
  const convert = mocked.convertFileSrc;
  return convert ? convert(filePath, protocol) : BRIDGE.convertFileSrc(filePath, protocol);
}

function currentWindowLabel() {
  return mocked.windows ? mocked.windows.current : BRIDGE.metadata.currentWindow.label;
}

function currentWebviewLabel() {
  return mocked.windows ? mocked.windows.current : BRIDGE.metadata.currentWebview.label;
}

// A one-way stream from the shell. Messages arrive as {message, index} in any order and are
// delivered in index order; {end: true, index: n} closes the channel once n messages are in.
class Channel {
  id;
  #onmessage = () => {};
  #nextIndex = 0;
  #held = new Map();
  #endIndex = undefined;

  constructor(onmessage) {
    if (onmessage) {
      this.#onmessage = onmessage;
    }
    this.id = transformCallback((received) => this.#receive(received));
  }

  #receive(received) {
    const index = received.index;
    if (Object.hasOwn(received, 'end')) {
      this.#endIndex = index;
    } else if (index === this.#nextIndex) {
      this.#deliver(received.message);
    } else {
      this.#held.set(index, received.message);
    }
    while (this.#held.has(this.#nextIndex)) {
      const message = this.#held.get(this.#nextIndex);
      this.#held.delete(this.#nextIndex);
      this.#deliver(message);
    }
    if (this.#endIndex === this.#nextIndex) {
      this.cleanup();
    }
  }

  #deliver(message) {
    this.#nextIndex += 1;
    this.#onmessage(message);
  }

  cleanup() {
    BRIDGE.unregisterCallback(this.id);
  }

  set onmessage(handler) {
    this.#onmessage = handler;
  }

  get onmessage() {
    return this.#onmessage;
  }

  [SERIALIZE_TO_BRIDGE]() {
    return CHANNEL_PREFIX + this.id;
  }
}

class PluginListener {
  plugin;
  event;
  channelId;

  constructor(plugin, event, channelId) {
    this.plugin = plugin;
    this.event = event;
    this.channelId = channelId;
  }

  // The page stops hearing at once; the shell forgets the listener when its answer comes.
  unregister() {
    BRIDGE.unregisterCallback(this.channelId);
    return invoke(`plugin:${this.plugin}|remove_listener`, {
      event: this.event,
      channelId: this.channelId,
    });
  }
}

// A refused registration rejects and keeps no callback.
async function addPluginListener(plugin, event, callback) {
  const handler = await withChannel(callback, async (channel) => {
    await invoke(`plugin:${plugin}|register_listener`, { event, handler: channel });
    return channel;
  });
  return new PluginListener(plugin, event, handler.id);
}

// Calls `send` with a new channel; when the call fails the channel's callback goes with it.
async function withChannel(onmessage, send) {
  const channel = new Channel(onmessage);
  try {
    return await send(channel);
  } catch (reason) {
    channel.cleanup();
    throw reason;
  }
}

// A value that lives in the shell and that the page names by its resource id.
class Resource {
  #rid;

  constructor(rid) {
    this.#rid = rid;
  }

  get rid() {
    return this.#rid;
  }

  close() {
    return invoke('plugin:resources|close', { rid: this.rid });
  }
}

const core = {
  invoke,
  transformCallback,
  convertFileSrc,
  Channel,
  PluginListener,
  addPluginListener,
  Resource,
};
