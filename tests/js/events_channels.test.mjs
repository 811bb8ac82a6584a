// Scripts the shell evaluates in a page on its own: event deliveries, channel messages (inline and
// fetched from the channel data store) and answers to posted messages.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { answer, createPage, plain, printedScripts, settle } from './harness.mjs';

test('events reach the handlers that the listeners registered, with their ids', () => {
  const { events } = printedScripts();
  const page = createPage().load();
  const first = page.receive(101);
  const second = page.receive(102);
  const other = page.receive(103);

  events.slice(0, 4).forEach(page.run);
  assert.deepEqual(plain(first), [{ event: 'order:new', payload: { n: 1 }, id: 1 }]);
  assert.deepEqual(plain(second), [{ event: 'order:new', payload: { n: 1 }, id: 2 }]);

  events.slice(4).forEach(page.run);
  assert.equal(first.length, 1);
  assert.deepEqual(plain(second[1]), { event: 'order:new', payload: { n: 2 }, id: 2 });
  assert.deepEqual(other, []);
  assert.deepEqual(page.logs, []);
});

test('an event for a page without listeners or without the dispatcher does nothing', () => {
  const emit = printedScripts().events[3];
  const page = createPage().load();
  page.run(emit);
  createPage().run(emit);
  assert.deepEqual(page.logs, []);
});

test('channel messages arrive inline or through the fetch command', async () => {
  const { channel } = printedScripts();
  const stored = { ...printedScripts().stored };
  const page = createPage({
    fetch: async (url, init) => {
      const number = init.headers.get('Velmora-Channel-Id');
      return number in stored
        ? answer({ body: stored[number] })
        : answer({ response: 'error', body: '"data not found"' });
    },
  }).load();
  const messages = page.receive(201);
  const raw = page.receive(202);

  channel.forEach(page.run);
  await settle();
  await settle();

  assert.deepEqual(plain(messages), [
    { index: 0, message: 'a' },
    { index: 2, message: { k: [1, 2] } },
    { end: true, index: 3 },
    { index: 1, message: 'x'.repeat(9000) },
  ]);
  assert.equal(page.fetches.length, 1);
  assert.equal(page.fetches[0].url, 'ipc://localhost/plugin%3A__VELMORA_CHANNEL__%7Cfetch');
  assert.equal(page.fetches[0].init.body, 'null');
  assert.equal(page.fetches[0].headers['velmora-channel-id'], '0');
  assert.equal(raw.length, 1);
  assert.equal(Object.prototype.toString.call(raw[0]), '[object ArrayBuffer]');
  assert.deepEqual([...new Uint8Array(raw[0])], [0, 127, 255]);

  // A fetch that fails in the page goes to console.error.
  delete stored['0'];
  page.run(channel[1]);
  await settle();
  await settle();
  assert.deepEqual(
    page.logs.map(({ level, args }) => [level, args[0]]),
    [['error', 'data not found']],
  );
});

test('answer scripts hand the page exactly the JSON value, large ones through JSON.parse', () => {
  const [small, large] = printedScripts().answers;
  assert.ok(!small.script.includes('JSON.parse'));
  assert.ok(large.script.includes("JSON.parse('"));
  for (const { script, json } of [small, large]) {
    const page = createPage().load();
    const received = page.receive(301);
    page.run(script);
    assert.deepEqual(plain(received), [JSON.parse(json)]);
  }
});
