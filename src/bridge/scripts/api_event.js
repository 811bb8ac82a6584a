// The "event" member: listening for events for good or once, and emitting them to every page or
// to one window. A listener's handler receives {event, payload, id}. A listener with a target
// hears what is emitted to everyone and to that target; one without hears what is emitted to
// everyone and to its own page.

// Where an event goes, or which events a listener hears: every one, or those for a label.
function eventTarget(target) {
  if (target === undefined || target === null) {
    return { kind: 'Any' };
  }
  if (typeof target === 'string') {
    return { kind: 'AnyLabel', label: target };
  }
  return target;
}

async function listen(event, handler, options = {}) {
  const handlerId = transformCallback(handler);
  let eventId;
  try {
    eventId = await invoke('plugin:event|listen', {
      event,
      target: eventTarget(options.target),
      handler: handlerId,
    });
  } catch (reason) {
    BRIDGE.unregisterCallback(handlerId);
    throw reason;
  }
  let stopped = false;
  return async () => {
    if (!stopped) {
      stopped = true;
      await unlisten(event, eventId, handlerId);
    }
  };
}

async function unlisten(event, eventId, handlerId) {
  // The page stops delivering at once; the shell forgets the listener when its answer comes.
  EVENT_INTERNALS.unregisterListener(event, eventId);
  BRIDGE.unregisterCallback(handlerId);
  await invoke('plugin:event|unlisten', { event, eventId });
}

async function once(event, handler, options = {}) {
  let heard = false;
  let stop = null;
  stop = await listen(
    event,
    (received) => {
      if (heard) {
        return;
      }
      heard = true;
      if (stop) {
        stop();
      }
      handler(received);
    },
    options,
  );
  // An event may arrive before the listen call is answered.
  if (heard) {
    await stop();
  }
  return stop;
}

async function emit(event, payload) {
  await invoke('plugin:event|emit', { event, payload });
}

async function emitTo(target, event, payload) {
  await invoke('plugin:event|emit_to', { target: eventTarget(target), event, payload });
}

const eventMember = { listen, once, emit, emitTo, BuiltInEvent };
