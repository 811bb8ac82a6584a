// The core script: callbacks, runCallback, convertFileSrc and the queue of calls made before the
// internals' "ipc" exists.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createPage, plain, settle, sourceScript } from './harness.mjs';

const pending = () => new Promise(() => {});

test('a call registers two one-shot callbacks and the answer removes both', async () => {
  for (const [answered, outcome] of [
    [31, 'resolves'],
    [32, 'rejects'],
  ]) {
    const page = createPage({ fetch: pending, randomIds: [31, 32] }).load();
    const internals = page.internals();
    const call = internals.invoke('plugin:probe|go');
    assert.deepEqual(Object.keys(internals.callbacks), ['31', '32']);

    internals.runCallback(answered, 'value');
    internals.runCallback(answered, 'again');

    if (outcome === 'resolves') {
      assert.equal(await call, 'value');
    } else {
      await assert.rejects(call, (reason) => reason === 'value');
    }
    assert.deepEqual(Object.keys(internals.callbacks), []);
    assert.equal(page.logs.length, 1);
    assert.equal(page.logs[0].level, 'warn');
    assert.match(page.logs[0].args[0], new RegExp(`\\b${answered}\\b`));
  }
});

test('the two callbacks of a call never share an id', () => {
  const page = createPage({ fetch: pending, randomIds: [9, 9, 10] }).load();
  const internals = page.internals();
  internals.invoke('plugin:probe|go');
  assert.deepEqual(Object.keys(internals.callbacks), ['9', '10']);
});

test('runCallback warns with the id when no callback has it', () => {
  const page = createPage().load();
  page.internals().runCallback(4242, {});
  assert.equal(page.logs.length, 1);
  assert.equal(page.logs[0].level, 'warn');
  assert.match(page.logs[0].args[0], /\b4242\b/);
});

test('transformCallback draws a fresh id and keeps the callback unless it is one-shot', () => {
  const page = createPage({ randomIds: [5, 5, 6, 7] }).load();
  const internals = page.internals();
  const seen = [];
  const lasting = internals.transformCallback((data) => seen.push(['lasting', data]));
  const once = internals.transformCallback((data) => seen.push(['once', data]), true);
  const removed = internals.transformCallback(() => seen.push(['removed']));
  assert.deepEqual([lasting, once, removed], [5, 6, 7]);

  internals.unregisterCallback(removed);
  for (const id of [lasting, lasting, once, once, removed]) {
    internals.runCallback(id, id);
  }
  assert.deepEqual(seen, [
    ['lasting', 5],
    ['lasting', 5],
    ['once', 6],
  ]);
  assert.equal(page.logs.length, 2);
});

test('convertFileSrc names the protocol host for the OS', () => {
  for (const [osName, asset, ipc] of [
    ['linux', 'asset://localhost/C%3A%5Cdata%2Fa%20b.png', 'ipc://localhost/x'],
    ['windows', 'http://asset.localhost/C%3A%5Cdata%2Fa%20b.png', 'http://ipc.localhost/x'],
  ]) {
    const internals = createPage().load(osName).internals();
    assert.equal(internals.convertFileSrc('C:\\data/a b.png'), asset);
    assert.equal(internals.convertFileSrc('x', 'ipc'), ipc);
  }
});

// Filled as the shell fills the start-up scripts: each value as a JSON.parse call.
function scriptValue(value) {
  return `JSON.parse('${JSON.stringify(value).replace(/[\\']/g, (c) => `\\${c}`)}')`;
}

test('calls made before "ipc" exists wait and are retried every 50 ms', async () => {
  const page = createPage();
  page.run('window.__VELMORA_BRIDGE__ = { plugins: {} };');
  page.run(
    sourceScript('core.js')
      .replace('__TEMPLATE_os_name__', scriptValue('linux'))
      .replace('__TEMPLATE_protocol_scheme__', scriptValue('http')),
  );
  const internals = page.internals();

  internals.invoke('first', { n: 1 });
  internals.invoke('second');
  assert.equal(page.timers.length, 1);
  assert.equal(page.timers[0].delay, 50);

  page.timers[0].callback();
  assert.equal(page.timers[0].cleared, false);

  const sent = [];
  internals.ipc = (message) => sent.push(message);
  page.timers[0].callback();
  assert.equal(page.timers[0].cleared, true);
  assert.deepEqual(
    plain(sent.map(({ cmd, payload }) => [cmd, payload])),
    [
      ['first', { n: 1 }],
      ['second', {}],
    ],
  );

  internals.invoke('third');
  assert.equal(sent.length, 3);
  assert.equal(page.timers.length, 1);

  internals.runCallback(sent[0].callback, 'answered');
  await settle();
  assert.equal(page.logs.length, 0);
});
