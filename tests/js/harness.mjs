// A minimal page for the bridge's page scripts: a fresh script context whose global object is the
// window, with fakes of what the web view gives a page (fetch, window.ipc.postMessage, the
// cryptographic random source, timers, the console, the document) that record what they are asked.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

export const INVOKE_KEY = `it's\\a key 0123456789`;

// The members of a request's options, as the engine reads them.
export const REQUEST_INIT_MEMBERS = [
  'body', 'cache', 'credentials', 'duplex', 'headers', 'integrity', 'keepalive', 'method',
  'mode', 'priority', 'redirect', 'referrer', 'referrerPolicy', 'signal', 'window',
];

const printed = new Map();

// What page_scripts_printer prints for this OS name (see its header comment).
export function printedScripts(osName = 'linux') {
  if (!printed.has(osName)) {
    const printer = process.env.VELMORA_PAGE_SCRIPTS_PRINTER;
    if (!printer) {
      throw new Error('VELMORA_PAGE_SCRIPTS_PRINTER is not set');
    }
    const output = execFileSync(printer, [osName, INVOKE_KEY], { encoding: 'utf8' });
    printed.set(osName, JSON.parse(output));
  }
  return printed.get(osName);
}

// A page script as it stands in the source tree.
export function sourceScript(name) {
  const root = process.env.VELMORA_SOURCE_DIR;
  if (!root) {
    throw new Error('VELMORA_SOURCE_DIR is not set');
  }
  return readFileSync(path.join(root, 'src', 'bridge', 'scripts', name), 'utf8');
}

// An answer of the request protocol as the shell sends it.
export function answer({ response = 'ok', contentType = 'application/json', body = 'null' } = {}) {
  const headers = new Headers({ 'Velmora-Response': response, 'Content-Type': contentType });
  return {
    headers,
    json: async () => JSON.parse(body),
    text: async () => body,
    arrayBuffer: async () => new TextEncoder().encode(body).buffer,
  };
}

// An element of the fake document; `closest` knows only attribute selectors.
export class FakeElement {
  constructor({ attributes = [], parent = null } = {}) {
    this.attributes = new Set(attributes);
    this.parent = parent;
  }

  closest(selector) {
    const match = /^\[([\w-]+)\]$/.exec(selector);
    if (!match) {
      throw new Error(`unsupported selector ${selector}`);
    }
    for (let element = this; element; element = element.parent) {
      if (element.attributes.has(match[1])) {
        return element;
      }
    }
    return null;
  }
}

// A JSON value made in the page, as a value of this realm, so that strict comparisons do not trip
// over the page's own Object and Array prototypes.
export function plain(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

// Lets every pending promise callback run.
export function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

// `fetch(request)` answers a call of the request protocol (default: {"ok"} null); `randomIds`
// are the values the cryptographic random source hands out, in order.
export function createPage({ fetch = () => Promise.resolve(answer()), randomIds = [] } = {}) {
  const page = {
    fetches: [],
    posted: [],
    logs: [],
    timers: [],
    listeners: {},
  };
  const ids = [...randomIds];
  let nextId = 1000;
  const context = vm.createContext({
    Headers,
    TextEncoder,
    Element: FakeElement,
    console: Object.fromEntries(
      ['log', 'warn', 'error'].map((level) => [
        level,
        (...args) => page.logs.push({ level, args }),
      ]),
    ),
    crypto: {
      getRandomValues(array) {
        for (let at = 0; at < array.length; at++) {
          array[at] = ids.length > 0 ? ids.shift() : nextId++;
        }
        return array;
      },
    },
    fetch(url, init) {
      // The engine reads every member of the options, through the prototype chain, and asks
      // the headers for an iterator before it reads them as a record.
      for (const member of REQUEST_INIT_MEMBERS) {
        void init[member];
      }
      void init.headers[Symbol.iterator];
      // The bridge hands fetch a plain header record, as the engine's fetch accepts it.
      const request = { ...init, headers: new Headers(init.headers) };
      page.fetches.push({ url, init: request, headers: Object.fromEntries(request.headers.entries()) });
      return fetch(url, request);
    },
    setInterval(callback, delay) {
      // Handles are positive, as a browser's are.
      page.timers.push({ callback, delay, cleared: false });
      return page.timers.length;
    },
    clearInterval(handle) {
      if (page.timers[handle - 1]) {
        page.timers[handle - 1].cleared = true;
      }
    },
    document: {
      addEventListener(type, listener) {
        (page.listeners[type] ||= []).push(listener);
      },
    },
    // The web view's own frozen object for posted messages.
    ipc: Object.freeze({ postMessage: (text) => page.posted.push(JSON.parse(text)) }),
  });
  vm.runInContext('globalThis.window = globalThis;', context);
  page.window = vm.runInContext('window', context);
  page.run = (code) => vm.runInContext(code, context);
  page.internals = () => page.window.__VELMORA_BRIDGE__;
  // Runs the start-up scripts a page of window "main" gets on this OS.
  page.load = (osName = 'linux') => {
    for (const script of printedScripts(osName).startup) {
      page.run(script.text);
    }
    return page;
  };
  // Runs them and then the global script API texts, as the shell appends them.
  page.loadApi = (osName = 'linux') => {
    page.load(osName);
    for (const text of printedScripts(osName).api) {
      page.run(text);
    }
    return page;
  };
  // Registers a plain callback under a fixed id and returns what it receives.
  page.receive = (id) => {
    const received = [];
    page.internals().callbacks[id] = (data) => received.push(data);
    return received;
  };
  return page;
}
