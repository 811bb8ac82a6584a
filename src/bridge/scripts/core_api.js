;(function () {
  // The page's global script API. Its "core" member carries the bridge call itself, channels,
  // plugin listeners and resources.
  const bridge = window.__VELMORA_BRIDGE__
  const SERIALIZE_TO_BRIDGE = '__VELMORA_TO_BRIDGE__'
  const CHANNEL_PREFIX = '__CHANNEL__:'

  function invoke(cmd, args = {}, options) {
    return bridge.invoke(cmd, args, options)
  }

  function transformCallback(callback, once = false) {
    return bridge.transformCallback(callback, once)
  }

  // A one-way stream from the shell. Messages arrive as {message, index} in any order and are
  // delivered in index order; {end: true, index: n} closes the channel once n messages are in.
  class Channel {
    #onmessage = () => {}
    #nextIndex = 0
    #held = new Map()
    #endIndex = undefined

    constructor(onmessage) {
      if (onmessage) {
        this.#onmessage = onmessage
      }
      this.id = transformCallback((received) => this.#receive(received))
    }

    #receive(received) {
      const index = received.index
      if ('end' in received) {
        this.#endIndex = index
      } else if (index === this.#nextIndex) {
        this.#deliver(received.message)
      } else {
        this.#held.set(index, received.message)
      }
      while (this.#held.has(this.#nextIndex)) {
        const message = this.#held.get(this.#nextIndex)
        this.#held.delete(this.#nextIndex)
        this.#deliver(message)
      }
      if (this.#endIndex === this.#nextIndex) {
        this.cleanup()
      }
    }

    #deliver(message) {
      this.#nextIndex += 1
      this.#onmessage(message)
    }

    cleanup() {
      bridge.unregisterCallback(this.id)
    }

    set onmessage(handler) {
      this.#onmessage = handler
    }

    get onmessage() {
      return this.#onmessage
    }

    [SERIALIZE_TO_BRIDGE]() {
      return CHANNEL_PREFIX + this.id
    }
  }

  class PluginListener {
    constructor(plugin, event, channelId) {
      this.plugin = plugin
      this.event = event
      this.channelId = channelId
    }

    unregister() {
      return invoke(`plugin:${this.plugin}|remove_listener`, {
        event: this.event,
        channelId: this.channelId,
      })
    }
  }

  async function addPluginListener(plugin, event, callback) {
    const handler = new Channel(callback)
    try {
      await invoke(`plugin:${plugin}|register_listener`, { event, handler })
    } catch {
      await invoke(`plugin:${plugin}|registerListener`, { event, handler })
    }
    return new PluginListener(plugin, event, handler.id)
  }

  // A value that lives in the shell and that the page names by its resource id.
  class Resource {
    #rid

    constructor(rid) {
      this.#rid = rid
    }

    get rid() {
      return this.#rid
    }

    close() {
      return invoke('plugin:resources|close', { rid: this.rid })
    }
  }

  window.velmora = {
    core: { invoke, transformCallback, Channel, PluginListener, addPluginListener, Resource },
  }
})()
