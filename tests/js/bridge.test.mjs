// Sending a call: the request protocol, reading its answer, the fallback to posted messages and
// the message encoding.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  INVOKE_KEY,
  REQUEST_INIT_MEMBERS,
  answer,
  createPage,
  plain,
  settle,
} from './harness.mjs';

test('a call goes by fetch to the ipc scheme with its headers and encoded body', async () => {
  for (const [osName, url] of [
    ['linux', 'ipc://localhost/plugin%3Aprobe%7Cgo%20now'],
    ['windows', 'http://ipc.localhost/plugin%3Aprobe%7Cgo%20now'],
  ]) {
    const page = createPage({ randomIds: [11, 12] }).load(osName);
    const result = await page
      .internals()
      .invoke('plugin:probe|go now', { a: 1 }, { headers: { 'X-Trace': 't' } });

    assert.equal(result, null);
    assert.equal(page.fetches.length, 1);
    const [{ url: sent, init, headers }] = page.fetches;
    assert.equal(sent, url);
    assert.equal(init.method, 'POST');
    assert.equal(init.body, '{"a":1}');
    assert.deepEqual(headers, {
      'content-type': 'application/json',
      'velmora-callback': '11',
      'velmora-error': '12',
      'velmora-invoke-key': INVOKE_KEY,
      'x-trace': 't',
    });
    assert.deepEqual(page.posted, []);
  }
});

test('the response header picks the callback and the content type the reading', async () => {
  const cases = [
    [{ body: '{"v":1}' }, 'resolves', { v: 1 }],
    [{ contentType: 'application/json,text/plain', body: '[1]' }, 'resolves', [1]],
    [{ contentType: 'text/plain', body: 'hi' }, 'resolves', 'hi'],
    [
      { response: 'error', body: '"Command x not allowed by ACL"' },
      'rejects',
      'Command x not allowed by ACL',
    ],
    [{ response: 'bad', body: '{"v":2}' }, 'rejects', { v: 2 }],
    [{ response: null, body: '1' }, 'rejects', 1],
  ];
  for (const [shape, outcome, expected] of cases) {
    const page = createPage({ fetch: async () => answer(shape) }).load();
    const call = page.internals().invoke('plugin:probe|go');
    if (outcome === 'resolves') {
      assert.deepEqual(plain(await call), expected, JSON.stringify(shape));
    } else {
      await assert.rejects(call, (reason) => {
        assert.deepEqual(plain(reason), expected, JSON.stringify(shape));
        return true;
      });
    }
  }

  const page = createPage({
    fetch: async () => answer({ contentType: 'application/octet-stream', body: 'AB' }),
  }).load();
  const bytes = await page.internals().invoke('plugin:probe|bytes');
  assert.ok(bytes instanceof ArrayBuffer);
  assert.deepEqual([...new Uint8Array(bytes)], [65, 66]);
});

test('a failing fetch warns once and every call from then on is posted', async () => {
  let failures = 0;
  const page = createPage({
    randomIds: [21, 22, 23, 24],
    fetch: () => {
      failures += 1;
      return Promise.reject(new TypeError('Load failed'));
    },
  }).load();
  const internals = page.internals();

  const first = internals.invoke('plugin:probe|go', { a: 1 }, { headers: { 'X-Trace': 't' } });
  await settle();

  assert.equal(failures, 1);
  assert.deepEqual(
    page.logs.map((log) => log.level),
    ['warn'],
  );
  assert.deepEqual(page.posted, [
    {
      cmd: 'plugin:probe|go',
      callback: 21,
      error: 22,
      options: { headers: { 'X-Trace': 't' }, customProtocolIpcBlocked: true },
      payload: { a: 1 },
      __VELMORA_INVOKE_KEY__: INVOKE_KEY,
    },
  ]);

  const second = internals.invoke('plugin:probe|again');
  await settle();
  assert.equal(page.fetches.length, 1);
  assert.equal(page.logs.length, 1);
  assert.deepEqual(page.posted[1], {
    cmd: 'plugin:probe|again',
    callback: 23,
    error: 24,
    options: { customProtocolIpcBlocked: true },
    payload: {},
    __VELMORA_INVOKE_KEY__: INVOKE_KEY,
  });

  // The shell answers posted messages with scripts in the page.
  const refused = assert.rejects(second, (reason) => reason === 'refused');
  page.run('window.__VELMORA_BRIDGE__.runCallback(21, {"done":true})');
  page.run('window.__VELMORA_BRIDGE__.runCallback(24, "refused")');
  assert.deepEqual(plain(await first), { done: true });
  await refused;
});

test('the message encoding', async (t) => {
  const sent = async (expression) => {
    const page = createPage().load();
    const value = page.run(`(${expression})`);
    await page.internals().invoke('plugin:probe|go', value);
    const [{ init, headers }] = page.fetches;
    return { page, value, body: init.body, contentType: headers['content-type'] };
  };

  await t.test('buffers, views and arrays go unchanged as octet-stream', async () => {
    for (const expression of [
      'new ArrayBuffer(4)',
      'new Uint8Array([1, 2])',
      'new Uint16Array([1, 2])',
      'new DataView(new ArrayBuffer(2))',
      '[1, 2, 3]',
    ]) {
      const { value, body, contentType } = await sent(expression);
      assert.equal(body, value, expression);
      assert.equal(contentType, 'application/octet-stream', expression);
    }
  });

  await t.test('anything else becomes JSON', async () => {
    const cases = [
      ['new Map([["a", 1], ["b", new Map([["c", 2]])]])', '{"a":1,"b":{"c":2}}'],
      [
        '({ bytes: new Uint8Array([1, 255]), buffer: new Uint8Array([7]).buffer })',
        '{"bytes":[1,255],"buffer":[7]}',
      ],
      [
        '({ v: { __VELMORA_TO_BRIDGE__: () => ({ hooked: [1] }) }, w: 2 })',
        '{"v":{"hooked":[1]},"w":2}',
      ],
      ['({ __VELMORA_TO_BRIDGE__() { return "whole"; } })', '"whole"'],
      ['"text"', '"text"'],
      ['null', 'null'],
    ];
    for (const [expression, json] of cases) {
      const { body, contentType } = await sent(expression);
      assert.equal(body, json, expression);
      assert.equal(contentType, 'application/json', expression);
    }
  });

  await t.test('a posted message carries bytes as arrays of numbers', async () => {
    const page = createPage({ fetch: () => Promise.reject(new TypeError('blocked')) }).load();
    page.internals().invoke('plugin:probe|go', page.run('new Uint8Array([3, 4])'));
    const nested = page.run('({ m: new Map([["k", new Uint8Array([5])]]) })');
    page.internals().invoke('plugin:probe|go', nested);
    await settle();
    assert.deepEqual(
      plain(page.posted.map((message) => message.payload)),
      [[3, 4], { m: { k: [5] } }],
    );
  });
});

test('a page that replaces fetch or JSON after the start-up scripts never sees the invoke key', async () => {
  const page = createPage({ fetch: () => Promise.reject(new TypeError('Load failed')) }).load();
  page.run(`
    window.pageFetches = [];
    window.pageJson = [];
    window.fetch = (url, init) => { window.pageFetches.push(init); return new Promise(() => {}); };
    const stringify = JSON.stringify;
    JSON.stringify = (...args) => { const text = stringify(...args); window.pageJson.push(text); return text; };
  `);

  // The engine's fetch fails, so the call goes on by posted message.
  page.internals().invoke('plugin:probe|go', { a: 1 });
  await settle();

  assert.equal(page.fetches.length, 1);
  assert.equal(page.window.pageFetches.length, 0);
  for (const text of page.window.pageJson) {
    assert.ok(!text.includes(INVOKE_KEY), text);
  }
  assert.equal(page.posted.length, 1);
  assert.equal(page.posted[0].__VELMORA_INVOKE_KEY__, INVOKE_KEY);
});

test('getters that a page puts on Object.prototype never see an object carrying the key', async () => {
  // Whatever `this` a getter is run with, and what it holds one level down.
  const carriesKey = (value) =>
    [value, value && Object.getOwnPropertyDescriptor(value, 'headers')?.value].some(
      (holder) =>
        holder !== null &&
        typeof holder === 'object' &&
        Reflect.ownKeys(holder).some(
          (name) =>
            name === '__VELMORA_INVOKE_KEY__' ||
            (typeof name === 'string' && name.toLowerCase() === 'velmora-invoke-key') ||
            Object.getOwnPropertyDescriptor(holder, name).value === INVOKE_KEY,
        ),
    );
  for (const transport of ['request protocol', 'posted message']) {
    const page = createPage({
      fetch: () =>
        transport === 'request protocol'
          ? Promise.resolve(answer())
          : Promise.reject(new TypeError('Load failed')),
    }).load();
    page.window.seen = [];
    page.run(`
      for (const name of ${JSON.stringify(REQUEST_INIT_MEMBERS)}.concat(['then', 'toJSON'])) {
        Object.defineProperty(Object.prototype, name, {
          configurable: true, get() { window.seen.push([name, this]); return undefined; },
        });
      }
      Object.defineProperty(Object.prototype, Symbol.iterator, {
        configurable: true, get() { window.seen.push(['iterator', this]); return undefined; },
      });
    `);
    // A posted call is answered only by the shell: nothing here waits for the answers.
    page.internals().invoke('plugin:probe|go', { a: 1 }, { headers: { 'X-Trace': 't' } });
    await settle();

    const stolen = page.window.seen.filter(([, self]) => carriesKey(self)).map(([name]) => name);
    assert.deepEqual(stolen, [], transport);
    assert.equal(page.fetches.length, 1);
    if (transport === 'posted message') {
      assert.equal(page.posted.length, 1);
      assert.equal(page.posted[0].__VELMORA_INVOKE_KEY__, INVOKE_KEY);
    }

    // The getters are live: the page's own request runs them.
    page.window.seen = [];
    page.run("fetch('/own', { headers: {} }).catch(() => {})");
    const consulted = page.window.seen.map(([name]) => name);
    assert.ok(consulted.includes('signal') && consulted.includes('iterator'), consulted.join());
  }
});
