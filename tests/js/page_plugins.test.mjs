// What the other start-up scripts leave on the window: the shell flag, metadata, the frozen
// pattern, the path plugin's values and the drag-region handler.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { FakeElement, answer, createPage, plain, settle } from './harness.mjs';

test('the window gets the shell flag, the metadata and the path values', () => {
  const { window } = createPage().load();
  assert.equal(window.isVelmoraShell, true);
  const internals = window.__VELMORA_BRIDGE__;
  assert.deepEqual(plain(internals.metadata), {
    currentWindow: { label: 'main' },
    currentWebview: { label: 'main' },
  });
  assert.deepEqual({ ...internals.plugins.path }, { sep: '\\', delimiter: ';' });
  for (const name of ['postMessage', 'ipc', 'invoke', 'runCallback', 'transformCallback']) {
    assert.equal(typeof internals[name], 'function', name);
  }
});

test('the pattern object is deep-frozen and says brownfield', () => {
  const page = createPage().load();
  const pattern = page.window.__VELMORA_PATTERN__;
  assert.equal(pattern.pattern, 'brownfield');
  assert.ok(Object.isFrozen(pattern));
  page.run('"use strict"; try { window.__VELMORA_PATTERN__.pattern = "isolation"; } catch (e) {}');
  page.run('try { window.__VELMORA_PATTERN__ = {}; } catch (e) {}');
  assert.equal(page.window.__VELMORA_PATTERN__.pattern, 'brownfield');
});

test('a press in a drag region starts dragging, a double press toggles maximize', async () => {
  const page = createPage({
    fetch: async () => answer({ response: 'error', body: '"Command not allowed by ACL"' }),
  }).load();
  const [onMouseDown] = page.listeners.mousedown;
  assert.equal(page.listeners.mousedown.length, 1);

  const region = new FakeElement({ attributes: ['data-velmora-drag-region'] });
  const inside = new FakeElement({ parent: new FakeElement({ parent: region }) });
  const outside = new FakeElement({ attributes: ['data-other'] });
  const presses = [
    [{ button: 0, detail: 1, target: inside }, 'plugin%3Awindow%7Cstart_dragging'],
    [{ button: 0, detail: 2, target: region }, 'plugin%3Awindow%7Cinternal_toggle_maximize'],
    [{ button: 1, detail: 1, target: inside }, null],
    [{ button: 2, detail: 2, target: region }, null],
    [{ button: 0, detail: 1, target: outside }, null],
    [{ button: 0, detail: 1, target: { closest: () => region } }, null],
  ];
  for (const [event, command] of presses) {
    const before = page.fetches.length;
    onMouseDown(event);
    const sent = page.fetches.slice(before).map((fetch) => fetch.url);
    assert.deepEqual(sent, command ? [`ipc://localhost/${command}`] : [], JSON.stringify(event));
  }
  // The refusal of a remote page is swallowed.
  await settle();
  assert.deepEqual(page.logs, []);
});
