// The global script API as a page sees it: its members, the bridge call each operation sends, the
// shapes answers are read into, events, the page-side classes, and the mocks.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { answer, createPage, plain, printedScripts, settle } from './harness.mjs';

const REFUSED = Symbol('refused');

// A page of window "main" with every start-up script and the API texts, whose bridge calls reach
// a fake shell: `answers` maps a command to its answer, or to a function of the arguments. An
// answer {[REFUSED]: text} is an error answer. The calls are recorded as {cmd, args}.
function apiPage(answers = {}) {
  const calls = [];
  const page = createPage({
    fetch: async (url, init) => {
      const cmd = decodeURIComponent(url.slice('ipc://localhost/'.length));
      const args = JSON.parse(init.body);
      calls.push({ cmd, args });
      const given = answers[cmd];
      const reply = typeof given === 'function' ? given(args) : given;
      if (reply && reply[REFUSED]) {
        return answer({ response: 'error', body: JSON.stringify(reply[REFUSED]) });
      }
      return answer({ body: JSON.stringify(reply ?? null) });
    },
  }).loadApi();
  page.calls = calls;
  return page;
}

// Channel arguments and callback ids are random; they stand as "channel" and "callback".
function normalized(value) {
  return JSON.parse(JSON.stringify(value), (key, item) => {
    if (typeof item === 'string' && /^__CHANNEL__:\d+$/.test(item)) {
      return 'channel';
    }
    return key === 'handler' && typeof item === 'number' ? 'callback' : item;
  });
}

const SIZE = { width: 640, height: 480 };
const POSITION = { x: 10, y: 20 };

// Answers good enough for every operation to read them.
const READABLE_ANSWERS = {
  'plugin:window|inner_position': POSITION,
  'plugin:window|outer_position': POSITION,
  'plugin:window|inner_size': SIZE,
  'plugin:window|outer_size': SIZE,
  'plugin:window|cursor_position': POSITION,
  'plugin:window|available_monitors': [],
  'plugin:window|get_all_windows': ['main'],
  'plugin:webview|webview_position': POSITION,
  'plugin:webview|webview_size': SIZE,
  'plugin:webview|get_all_webviews': [{ label: 'main', windowLabel: 'main' }],
  'plugin:event|listen': 9,
  'plugin:image|new': 5,
  'plugin:image|from_bytes': 5,
  'plugin:image|from_path': 5,
  'plugin:image|rgba': [1, 2, 3, 4],
  'plugin:image|size': { width: 1, height: 1 },
  'plugin:menu|new': { rid: 8, id: 'open' },
  'plugin:menu|create_default': { rid: 7, id: 'm' },
  'plugin:menu|items': [],
  'plugin:tray|new': { rid: 20, id: 't' },
  'plugin:window|scale_factor': 2,
  'plugin:tray|get_by_id': 20,
};

const SETUP = `
  var w = velmora.window.getCurrentWindow();
  var v = velmora.webview.getCurrentWebview();
  var img = new velmora.image.Image(5);
  var m = new velmora.menu.Menu(7, 'm', 'Menu');
  var item = new velmora.menu.MenuItem(8, 'open', 'MenuItem');
  var sub = new velmora.menu.Submenu(9, 's', 'Submenu');
  var check = new velmora.menu.CheckMenuItem(10, 'c', 'Check');
  var icon = new velmora.menu.IconMenuItem(11, 'i', 'Icon');
  var t = new velmora.tray.TrayIcon(20, 't');
  var dpi = velmora.dpi;
`;

const main = { label: 'main' };
const windowQueries = [
  ['scaleFactor', 'scale_factor'], ['innerPosition', 'inner_position'],
  ['outerPosition', 'outer_position'], ['innerSize', 'inner_size'], ['outerSize', 'outer_size'],
  ['isFullscreen', 'is_fullscreen'], ['isMinimized', 'is_minimized'],
  ['isMaximized', 'is_maximized'], ['isFocused', 'is_focused'], ['isDecorated', 'is_decorated'],
  ['isResizable', 'is_resizable'], ['isMaximizable', 'is_maximizable'],
  ['isMinimizable', 'is_minimizable'], ['isClosable', 'is_closable'], ['isVisible', 'is_visible'],
  ['isEnabled', 'is_enabled'], ['isAlwaysOnTop', 'is_always_on_top'], ['title', 'title'],
  ['theme', 'theme'], ['currentMonitor', 'current_monitor'], ['activityName', 'activity_name'],
  ['sceneIdentifier', 'scene_identifier'], ['center', 'center'], ['close', 'close'],
  ['destroy', 'destroy'], ['hide', 'hide'], ['show', 'show'], ['maximize', 'maximize'],
  ['minimize', 'minimize'], ['unmaximize', 'unmaximize'], ['unminimize', 'unminimize'],
  ['toggleMaximize', 'toggle_maximize'], ['internalToggleMaximize', 'internal_toggle_maximize'],
  ['setFocus', 'set_focus'], ['startDragging', 'start_dragging'],
].map(([method, command]) => [`w.${method}()`, `plugin:window|${command}`, main]);

// [value as the page writes it, as it travels]
const windowSetters = [
  ['requestUserAttention', 'request_user_attention', '1', 1],
  ['setAlwaysOnBottom', 'set_always_on_bottom', 'true', true],
  ['setAlwaysOnTop', 'set_always_on_top', 'true', true],
  ['setBackgroundColor', 'set_background_color', '[1, 2, 3, 4]', [1, 2, 3, 4]],
  ['setBadgeCount', 'set_badge_count', '3', 3],
  ['setBadgeLabel', 'set_badge_label', "'new'", 'new'],
  ['setClosable', 'set_closable', 'false', false],
  ['setContentProtected', 'set_content_protected', 'true', true],
  ['setCursorGrab', 'set_cursor_grab', 'true', true],
  ['setCursorIcon', 'set_cursor_icon', "'hand'", 'hand'],
  ['setCursorPosition', 'set_cursor_position', 'new dpi.LogicalPosition(1, 2)',
    { Logical: { x: 1, y: 2 } }],
  ['setCursorVisible', 'set_cursor_visible', 'false', false],
  ['setDecorations', 'set_decorations', 'false', false],
  ['setEffects', 'set_effects', '{ effects: [] }', { effects: [] }],
  ['setEnabled', 'set_enabled', 'false', false],
  ['setFocusable', 'set_focusable', 'false', false],
  ['setFullscreen', 'set_fullscreen', 'true', true],
  ['setFullscreenOnMonitor', 'set_fullscreen_on_monitor', "'HDMI-1'", 'HDMI-1'],
  ['setIcon', 'set_icon', 'img', 5],
  ['setIgnoreCursorEvents', 'set_ignore_cursor_events', 'true', true],
  ['setMaxSize', 'set_max_size', 'null', null],
  ['setMaximizable', 'set_maximizable', 'false', false],
  ['setMinSize', 'set_min_size', 'new dpi.PhysicalSize(960, 640)',
    { Physical: { width: 960, height: 640 } }],
  ['setMinimizable', 'set_minimizable', 'false', false],
  ['setOverlayIcon', 'set_overlay_icon', 'img', 5],
  ['setPosition', 'set_position', 'new dpi.PhysicalPosition(5, 6)', { Physical: { x: 5, y: 6 } }],
  ['setProgressBar', 'set_progress_bar', "{ status: 'normal', progress: 50 }",
    { status: 'normal', progress: 50 }],
  ['setResizable', 'set_resizable', 'false', false],
  ['setShadow', 'set_shadow', 'false', false],
  ['setSimpleFullscreen', 'set_simple_fullscreen', 'true', true],
  ['setSize', 'set_size', 'new dpi.LogicalSize(800, 600)',
    { Logical: { width: 800, height: 600 } }],
  ['setSizeConstraints', 'set_size_constraints', '{ minWidth: 1 }', { minWidth: 1 }],
  ['setSkipTaskbar', 'set_skip_taskbar', 'true', true],
  ['setTheme', 'set_theme', "'dark'", 'dark'],
  ['setTitle', 'set_title', "'坐席'", '坐席'],
  ['setTitleBarStyle', 'set_title_bar_style', "'overlay'", 'overlay'],
  ['setVisibleOnAllWorkspaces', 'set_visible_on_all_workspaces', 'true', true],
  ['startResizeDragging', 'start_resize_dragging', "'East'", 'East'],
].map(([method, command, written, sent]) => [
  `w.${method}(${written})`,
  `plugin:window|${command}`,
  { label: 'main', value: sent },
]);

// [expression, command, arguments] or [expression, [[command, arguments], ...]].
const OPERATIONS = [
  ...windowQueries,
  ...windowSetters,
  ['velmora.window.getAllWindows()', 'plugin:window|get_all_windows', {}],
  ['velmora.window.availableMonitors()', 'plugin:window|available_monitors', {}],
  ['velmora.window.primaryMonitor()', 'plugin:window|primary_monitor', {}],
  ['velmora.window.monitorFromPoint(3, 4)', 'plugin:window|monitor_from_point', { x: 3, y: 4 }],
  ['velmora.window.cursorPosition()', 'plugin:window|cursor_position', {}],
  ["velmora.window.Window.create('extra', { title: 'x' })", 'plugin:window|create',
    { options: { title: 'x', label: 'extra' } }],

  ['v.position()', 'plugin:webview|webview_position', main],
  ['v.size()', 'plugin:webview|webview_size', main],
  ['v.close()', 'plugin:webview|webview_close', main],
  ['v.hide()', 'plugin:webview|webview_hide', main],
  ['v.show()', 'plugin:webview|webview_show', main],
  ['v.setFocus()', 'plugin:webview|set_webview_focus', main],
  ['v.toggleDevtools()', 'plugin:webview|internal_toggle_devtools', main],
  ['v.clearAllBrowsingData()', 'plugin:webview|clear_all_browsing_data', main],
  ['v.print()', 'plugin:webview|print', main],
  ['v.setPosition(new dpi.LogicalPosition(1, 2))', 'plugin:webview|set_webview_position',
    { label: 'main', value: { Logical: { x: 1, y: 2 } } }],
  ['v.setSize(new dpi.LogicalSize(3, 4))', 'plugin:webview|set_webview_size',
    { label: 'main', value: { Logical: { width: 3, height: 4 } } }],
  ['v.setZoom(1.5)', 'plugin:webview|set_webview_zoom', { label: 'main', value: 1.5 }],
  ['v.setAutoResize(true)', 'plugin:webview|set_webview_auto_resize',
    { label: 'main', value: true }],
  ['v.setBackgroundColor([0, 0, 0, 0])', 'plugin:webview|set_webview_background_color',
    { label: 'main', value: [0, 0, 0, 0] }],
  ["v.reparent(new velmora.window.Window('other'))", 'plugin:webview|reparent',
    { label: 'main', window: 'other' }],
  ['velmora.webview.getAllWebviews()', 'plugin:webview|get_all_webviews', {}],
  ["velmora.webview.Webview.create('main', 'side', { url: 'x' })", 'plugin:webview|create_webview',
    { windowLabel: 'main', options: { url: 'x', label: 'side' } }],
  ["velmora.webviewWindow.WebviewWindow.create('w2', {})",
    'plugin:webview|create_webview_window', { options: { label: 'w2' } }],

  ['velmora.app.getName()', 'plugin:app|name', {}],
  ['velmora.app.getVersion()', 'plugin:app|version', {}],
  ['velmora.app.getIdentifier()', 'plugin:app|identifier', {}],
  ['velmora.app.getBundleType()', 'plugin:app|bundle_type', {}],
  ['velmora.app.getToolkitVersion()', 'plugin:app|toolkit_version', {}],
  ['velmora.app.supportsMultipleWindows()', 'plugin:app|supports_multiple_windows', {}],
  ['velmora.app.fetchDataStoreIdentifiers()', 'plugin:app|fetch_data_store_identifiers', {}],
  ['velmora.app.show()', 'plugin:app|app_show', {}],
  ['velmora.app.hide()', 'plugin:app|app_hide', {}],
  ["velmora.app.setTheme('dark')", 'plugin:app|set_app_theme', { theme: 'dark' }],
  ['velmora.app.setDockVisibility(false)', 'plugin:app|set_dock_visibility', { visible: false }],
  ["velmora.app.removeDataStore('u')", 'plugin:app|remove_data_store', { uuid: 'u' }],
  ['velmora.app.exit(3)', 'plugin:app|exit', { code: 3 }],
  ['velmora.app.defaultWindowIcon()', 'plugin:app|default_window_icon', {}],
  ["velmora.app.addListener('theme', () => {}).then((listener) => listener.unregister())", [
    ['plugin:app|register_listener', { event: 'theme', handler: 'channel' }],
    ['plugin:app|remove_listener', { event: 'theme', channelId: 'id' }],
  ]],

  ["velmora.event.listen('order', () => {}).then((stop) => stop())", [
    ['plugin:event|listen', { event: 'order', target: { kind: 'Any' }, handler: 'callback' }],
    ['plugin:event|unlisten', { event: 'order', eventId: 9 }],
  ]],
  ["velmora.event.emit('order', { n: 1 })", 'plugin:event|emit',
    { event: 'order', payload: { n: 1 } }],
  ["velmora.event.emitTo('main', 'order', 2)", 'plugin:event|emit_to',
    { target: { kind: 'AnyLabel', label: 'main' }, event: 'order', payload: 2 }],

  ['velmora.image.Image.new(new Uint8ClampedArray([1, 2, 3, 4]), 1, 1)', 'plugin:image|new',
    { rgba: [1, 2, 3, 4], width: 1, height: 1 }],
  ['velmora.image.Image.fromBytes(new Uint8Array([137, 80]).buffer)', 'plugin:image|from_bytes',
    { bytes: [137, 80] }],
  ["velmora.image.Image.fromPath('icons/32x32.png')", 'plugin:image|from_path',
    { path: 'icons/32x32.png' }],
  ['img.rgba()', 'plugin:image|rgba', { rid: 5 }],
  ['img.size()', 'plugin:image|size', { rid: 5 }],
  ['img.close()', 'plugin:resources|close', { rid: 5 }],

  ['velmora.path.appDataDir()', 'plugin:path|resolve_directory', { directory: 14 }],
  ["velmora.path.join('a', 'b')", 'plugin:path|join', { paths: ['a', 'b'] }],
  ["velmora.path.resolve('a', '..')", 'plugin:path|resolve', { paths: ['a', '..'] }],
  ["velmora.path.normalize('a//b')", 'plugin:path|normalize', { path: 'a//b' }],
  ["velmora.path.dirname('a/b')", 'plugin:path|dirname', { path: 'a/b' }],
  ["velmora.path.extname('a.txt')", 'plugin:path|extname', { path: 'a.txt' }],
  ["velmora.path.basename('a.txt', '.txt')", 'plugin:path|basename',
    { path: 'a.txt', ext: '.txt' }],
  ["velmora.path.isAbsolute('/a')", 'plugin:path|is_absolute', { path: '/a' }],

  ["velmora.menu.MenuItem.new({ id: 'open', text: 'Open' })", 'plugin:menu|new',
    { kind: 'MenuItem', options: { id: 'open', text: 'Open' } }],
  ['velmora.menu.Menu.default()', 'plugin:menu|create_default', {}],
  ['m.append(item)', 'plugin:menu|append',
    { rid: 7, items: [8] }],
  ['m.prepend([item, check])', 'plugin:menu|prepend', { rid: 7, items: [8, 10] }],
  ['m.insert(item, 1)', 'plugin:menu|insert', { rid: 7, items: [8], position: 1 }],
  ['m.remove(item)', 'plugin:menu|remove', { rid: 7, item: 8 }],
  ['m.removeAt(0)', 'plugin:menu|remove_at', { rid: 7, position: 0 }],
  ['m.items()', 'plugin:menu|items', { rid: 7 }],
  ["m.get('open')", 'plugin:menu|get', { rid: 7, id: 'open' }],
  // The shell converts by the scale factor of the window it opens over, so the page asks for none.
  ["m.popup(new dpi.LogicalPosition(5, 6), 'main')", 'plugin:menu|popup',
    { rid: 7, window: 'main', at: { Logical: { x: 5, y: 6 } } }],
  ['m.popup(new dpi.PhysicalPosition(10, 12))', 'plugin:menu|popup',
    { rid: 7, window: null, at: { Physical: { x: 10, y: 12 } } }],
  ['m.popup({ x: 1.5, y: 2 })', 'plugin:menu|popup',
    { rid: 7, window: null, at: { Logical: { x: 1.5, y: 2 } } }],
  ['m.popup()', 'plugin:menu|popup', { rid: 7, window: null, at: null }],
  ['m.setAsAppMenu()', 'plugin:menu|set_as_app_menu', { rid: 7 }],
  ['m.setAsWindowMenu()', 'plugin:menu|set_as_window_menu', { rid: 7, window: 'main' }],
  ['sub.setAsWindowsMenuForNSApp()', 'plugin:menu|set_as_windows_menu_for_nsapp', { rid: 9 }],
  ['sub.setAsHelpMenuForNSApp()', 'plugin:menu|set_as_help_menu_for_nsapp', { rid: 9 }],
  ['item.text()', 'plugin:menu|text', { rid: 8 }],
  ["item.setText('Open…')", 'plugin:menu|set_text',
    { rid: 8, text: 'Open…' }],
  ['sub.isEnabled()', 'plugin:menu|is_enabled', { rid: 9 }],
  ['item.setEnabled(false)', 'plugin:menu|set_enabled',
    { rid: 8, enabled: false }],
  ["item.setAccelerator('Ctrl+O')", 'plugin:menu|set_accelerator',
    { rid: 8, accelerator: 'Ctrl+O' }],
  ['check.isChecked()', 'plugin:menu|is_checked', { rid: 10 }],
  ['check.setChecked(true)', 'plugin:menu|set_checked', { rid: 10, checked: true }],
  ['icon.setIcon(img)', 'plugin:menu|set_icon', { rid: 11, icon: 5 }],

  ["velmora.tray.TrayIcon.new({ id: 't', tooltip: 'tip', menu: m, action() {} })",
    'plugin:tray|new',
    { options: { id: 't', tooltip: 'tip', menu: 7 }, handler: 'channel' }],
  ["velmora.tray.TrayIcon.getById('t')", 'plugin:tray|get_by_id', { id: 't' }],
  ["velmora.tray.TrayIcon.removeById('t')", 'plugin:tray|remove_by_id', { id: 't' }],
  ['t.setIcon(new Uint8Array([1]))', 'plugin:tray|set_icon', { rid: 20, icon: [1] }],
  ['t.setMenu(null)', 'plugin:tray|set_menu', { rid: 20, menu: null }],
  ["t.setTooltip('tip')", 'plugin:tray|set_tooltip', { rid: 20, tooltip: 'tip' }],
  ["t.setTitle('T')", 'plugin:tray|set_title', { rid: 20, title: 'T' }],
  ['t.setVisible(false)', 'plugin:tray|set_visible', { rid: 20, visible: false }],
  ["t.setTempDirPath('icons')", 'plugin:tray|set_temp_dir_path', { rid: 20, path: 'icons' }],
  ['t.setIconAsTemplate(true)', 'plugin:tray|set_icon_as_template',
    { rid: 20, asTemplate: true }],
  ["t.setIconWithAsTemplate('icons/32x32.png', true)", 'plugin:tray|set_icon_with_as_template',
    { rid: 20, icon: 'icons/32x32.png', asTemplate: true }],
  ['t.setShowMenuOnLeftClick(false)', 'plugin:tray|set_show_menu_on_left_click',
    { rid: 20, onLeft: false }],
];

test('every command of the core groups has an operation, which sends these arguments', async () => {
  const page = apiPage(READABLE_ANSWERS);
  page.run(SETUP);
  const sent = new Set();
  for (const [expression, ...expected] of OPERATIONS) {
    const calls = Array.isArray(expected[0]) ? expected[0] : [expected];
    page.calls.length = 0;
    await page.run(expression);
    const seen = normalized(page.calls).map(({ cmd, args }) => [cmd, args]);
    // A plugin listener is removed by its channel's id, which is random.
    for (const [cmd, args] of seen) {
      if ('channelId' in args) {
        args.channelId = 'id';
      }
      sent.add(cmd);
    }
    assert.deepEqual(seen, calls, expression);
  }

  const { manifests } = printedScripts();
  const groups = [
    'app', 'event', 'image', 'menu', 'path', 'resources', 'tray', 'webview', 'window',
  ];
  const commands = groups.flatMap((group) =>
    manifests[`core:${group}`].map((command) => `plugin:${group}|${command}`),
  );
  assert.deepEqual([...sent].sort(), commands.sort());
  assert.deepEqual(page.logs, []);
});

test('the global object has the twelve members, which cannot be replaced and are frozen', () => {
  const page = apiPage();
  const api = page.window.velmora;
  assert.deepEqual(Object.keys(api), [
    'app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray', 'webview',
    'webviewWindow', 'window', 'autostart', 'notification',
  ]);
  for (const name of Object.keys(api)) {
    const descriptor = Object.getOwnPropertyDescriptor(api, name);
    assert.equal(descriptor.writable, false, name);
    assert.equal(descriptor.configurable, false, name);
  }
  for (const name of Object.keys(api).slice(0, 12)) {
    assert.ok(Object.isFrozen(api[name]), name);
  }
  const attempts = [
    'velmora.app = {}',
    'velmora.core.invoke = () => 1',
    'velmora.window.Window.prototype.show = () => 1',
    'velmora.core.Resource.prototype.close = () => 1',
    'velmora.menu.Menu.new = () => 1',
    'velmora.event.BuiltInEvent.CloseRequested = "x"',
    'delete velmora.path',
    'window.velmora = {}',
  ];
  for (const attempt of attempts) {
    assert.throws(() => page.run(`'use strict'; ${attempt}`), (e) => e.name === 'TypeError',
      attempt);
  }
  assert.equal(page.window.velmora, api);
  assert.equal(typeof api.path.join, 'function');
  // Instances still take their own values under a frozen prototype.
  const made = page.run("new velmora.dpi.LogicalSize(1, 2)");
  made.width = 3;
  assert.equal(made.width, 3);
});

test('answers are read into the API shapes and refusals reject with their text', async () => {
  const monitor = {
    name: 'HDMI-1', size: SIZE, position: { x: 0, y: 0 }, scaleFactor: 2,
    workArea: { size: { width: 640, height: 440 }, position: { x: 0, y: 40 } },
  };
  const page = apiPage({
    ...READABLE_ANSWERS,
    'plugin:window|primary_monitor': monitor,
    'plugin:window|get_all_windows': ['main', 'side'],
    'plugin:menu|items': [
      { rid: 8, id: 'open', kind: 'MenuItem' },
      { rid: 10, id: 'c', kind: 'Check' },
    ],
    'plugin:app|name': { [REFUSED]: 'Command plugin:app|name not allowed by ACL' },
  });
  const window = page.window;
  const size = await page.run('velmora.window.getCurrentWindow().innerSize()');
  assert.ok(size instanceof window.velmora.dpi.PhysicalSize);
  assert.deepEqual(plain(size.toLogical(2)), { type: 'Logical', width: 320, height: 240 });

  const primary = await page.run('velmora.window.primaryMonitor()');
  assert.ok(primary.workArea.position instanceof window.velmora.dpi.PhysicalPosition);
  assert.deepEqual(plain(primary), {
    name: 'HDMI-1', size: { type: 'Physical', ...SIZE },
    position: { type: 'Physical', x: 0, y: 0 }, scaleFactor: 2,
    workArea: {
      size: { type: 'Physical', width: 640, height: 440 },
      position: { type: 'Physical', x: 0, y: 40 },
    },
  });

  const windows = await page.run('velmora.webviewWindow.getAllWebviewWindows()');
  assert.deepEqual(windows.map((w) => w.label), ['main', 'side']);
  assert.equal(typeof windows[1].setZoom, 'function');
  assert.equal(windows[1].window, windows[1]);

  const items = await page.run("new velmora.menu.Menu(7, 'm', 'Menu').items()");
  assert.deepEqual(items.map((i) => [i.constructor.name, i.rid, i.id, i.kind]), [
    ['MenuItem', 8, 'open', 'MenuItem'],
    ['CheckMenuItem', 10, 'c', 'Check'],
  ]);
  assert.equal(typeof items[1].setChecked, 'function');
  assert.equal(items[0].setChecked, undefined);

  const rgba = await page.run('new velmora.image.Image(5).rgba()');
  assert.ok(rgba instanceof window.Uint8Array);
  assert.deepEqual([...rgba], [1, 2, 3, 4]);

  await assert.rejects(page.run('velmora.app.getName()'),
    (reason) => reason === 'Command plugin:app|name not allowed by ACL');
});

test('dpi converts by a scale factor, rounding to whole physical pixels', () => {
  const page = apiPage();
  const cases = [
    ['new dpi.LogicalSize(1280, 860).toPhysical(1.5)',
      { type: 'Physical', width: 1920, height: 1290 }],
    ['new dpi.LogicalSize(10, 10).toPhysical(1.25)', { type: 'Physical', width: 13, height: 13 }],
    ['new dpi.PhysicalSize(1920, 1290).toLogical(1.5)',
      { type: 'Logical', width: 1280, height: 860 }],
    ['new dpi.PhysicalSize(5, 5).toLogical(2)', { type: 'Logical', width: 2.5, height: 2.5 }],
    ['new dpi.LogicalPosition(-10.4, 3).toPhysical(2)', { type: 'Physical', x: -21, y: 6 }],
    ['new dpi.PhysicalPosition(-21, 6).toLogical(2)', { type: 'Logical', x: -10.5, y: 3 }],
    ['new dpi.PhysicalSize(3, 4).toPhysical()', { type: 'Physical', width: 3, height: 4 }],
    ['new dpi.LogicalPosition(3, 4).toLogical()', { type: 'Logical', x: 3, y: 4 }],
  ];
  for (const [expression, expected] of cases) {
    assert.deepEqual(plain(page.run(`var dpi = velmora.dpi; ${expression}`)), expected, expression);
  }
  for (const scale of ['0', '-1', 'NaN', 'Infinity', "'2'", 'undefined']) {
    assert.throws(() => page.run(`new velmora.dpi.LogicalSize(1, 1).toPhysical(${scale})`),
      (error) => error.name === 'RangeError', scale);
  }
  assert.deepEqual(page.calls, []);
});

test('a listener hears its events until stopped; once hears one and stops itself', async () => {
  const page = apiPage(READABLE_ANSWERS);
  const internals = page.internals();
  page.run(`
    var heard = [];
    var stopListening = velmora.event.listen('order', (e) => heard.push(['listen', e.payload]));
    var stopOnce = velmora.event.once('order', (e) => heard.push(['once', e.payload]));
  `);
  await settle();
  await settle();
  const [forGood, forOnce] = page.calls.map(({ args }) => args.handler);
  for (const n of [1, 2]) {
    internals.runCallback(forGood, { event: 'order', payload: n, id: 9 });
    internals.runCallback(forOnce, { event: 'order', payload: n, id: 9 });
  }
  await settle();
  assert.deepEqual(plain(page.window.heard), [['listen', 1], ['once', 1], ['listen', 2]]);

  const stop = await page.window.stopListening;
  await stop();
  await stop();
  await (await page.window.stopOnce)();
  assert.deepEqual(page.calls.map(({ cmd }) => cmd), [
    'plugin:event|listen', 'plugin:event|listen', 'plugin:event|unlisten', 'plugin:event|unlisten',
  ]);
  assert.equal(internals.callbacks[forGood], undefined);
  assert.equal(internals.callbacks[forOnce], undefined);
});

test('a refused call that registered a callback rejects and keeps no callback', async () => {
  const refusal = (cmd) => ({ [REFUSED]: `Command ${cmd} not allowed by ACL` });
  const page = apiPage(Object.fromEntries(
    ['plugin:event|listen', 'plugin:tray|new', 'plugin:menu|new', 'plugin:app|register_listener',
      'plugin:notification|register_listener'].map((cmd) => [cmd, refusal(cmd)]),
  ));
  await settle();
  for (const [expression, cmd] of [
    ["velmora.event.listen('x', () => {})", 'plugin:event|listen'],
    ["velmora.tray.TrayIcon.new({ action() {} })", 'plugin:tray|new'],
    ["velmora.menu.MenuItem.new({ text: 'a', action() {} })", 'plugin:menu|new'],
    ["velmora.app.addListener('theme', () => {})", 'plugin:app|register_listener'],
    ['velmora.notification.onAction(() => {})', 'plugin:notification|register_listener'],
  ]) {
    page.calls.length = 0;
    await assert.rejects(page.run(expression),
      (reason) => reason === `Command ${cmd} not allowed by ACL`, expression);
    assert.deepEqual(Object.keys(page.internals().callbacks), [], expression);
    // One call, and no second try under another name.
    assert.deepEqual(page.calls.map((call) => call.cmd), [cmd], expression);
  }
});

test('a plugin listener releases its channel when it is unregistered', async () => {
  const page = apiPage();
  await settle();
  page.calls.length = 0;
  const listener = await page.run("velmora.notification.onAction(() => {})");
  assert.deepEqual(Object.keys(page.internals().callbacks), [String(listener.channelId)]);
  await listener.unregister();
  assert.deepEqual(Object.keys(page.internals().callbacks), []);
  assert.deepEqual(page.calls.map((call) => call.cmd), [
    'plugin:notification|register_listener', 'plugin:notification|remove_listener',
  ]);
});

test('a tray setter leaves a value out of the call when the caller leaves it out', async () => {
  const page = apiPage();
  page.run(SETUP);
  for (const [expression, cmd, args] of [
    ['t.setVisible()', 'set_visible', { rid: 20 }],
    ['t.setTooltip()', 'set_tooltip', { rid: 20 }],
    ['t.setIcon()', 'set_icon', { rid: 20 }],
    ['t.setIconWithAsTemplate(null)', 'set_icon_with_as_template', { rid: 20, icon: null }],
    ['t.setMenu(null)', 'set_menu', { rid: 20, menu: null }],
  ]) {
    page.calls.length = 0;
    await page.run(expression);
    assert.deepEqual(plain(page.calls), [{ cmd: `plugin:tray|${cmd}`, args }], expression);
  }
});

test('a close-request handler takes the close over; unless prevented the window goes', async () => {
  for (const [handler, expected] of [
    ['(event) => event.preventDefault()', []],
    ['() => {}', ['plugin:window|destroy']],
    ['async () => {}', ['plugin:window|destroy']],
  ]) {
    const page = apiPage({
      ...READABLE_ANSWERS,
      'plugin:window|destroy': { [REFUSED]: 'Command plugin:window|destroy not allowed by ACL' },
    });
    await page.run(`velmora.window.getCurrentWindow().onCloseRequested(${handler})`);
    const [{ args }] = page.calls;
    assert.equal(args.event, 'velmora://close-requested');
    page.calls.length = 0;
    page.internals().runCallback(args.handler, { event: args.event, payload: null, id: 9 });
    await settle();
    await settle();
    assert.deepEqual(page.calls.map(({ cmd }) => cmd), expected, handler);
    // The refusal of the destroy call goes to the console, not to an unhandled rejection.
    assert.equal(page.logs.filter(({ level }) => level === 'error').length, expected.length);
  }
});

test('window event handlers hand on their payloads in the API shapes', async () => {
  const page = apiPage(READABLE_ANSWERS);
  page.run(`
    var got = [];
    var w = velmora.window.getCurrentWindow();
    w.onResized((e) => got.push(['resized', e.payload]));
    w.onMoved((e) => got.push(['moved', e.payload]));
    w.onFocusChanged((e) => got.push(['focus', e.payload]));
    w.onScaleChanged((e) => got.push(['scale', e.payload]));
    w.onDragDropEvent((e) => got.push(['drag', e.payload]));
  `);
  await settle();
  await settle();
  const handlers = Object.fromEntries(page.calls.map(({ args }) => [args.event, args.handler]));
  const deliver = (event, payload) =>
    page.internals().runCallback(handlers[event], { event, payload, id: 1 });
  deliver('velmora://resize', SIZE);
  deliver('velmora://move', POSITION);
  deliver('velmora://blur', null);
  deliver('velmora://focus', null);
  deliver('velmora://scale-change', { scaleFactor: 2, size: SIZE });
  deliver('velmora://drag-drop', { paths: ['/a'], position: POSITION });
  deliver('velmora://drag-leave', null);
  assert.deepEqual(plain(page.window.got), [
    ['resized', { type: 'Physical', ...SIZE }],
    ['moved', { type: 'Physical', ...POSITION }],
    ['focus', false],
    ['focus', true],
    ['scale', { scaleFactor: 2, size: { type: 'Physical', ...SIZE } }],
    ['drag', { type: 'drop', paths: ['/a'], position: { type: 'Physical', ...POSITION } }],
    ['drag', { type: 'leave' }],
  ]);
});

test('tray and menu actions hear what their channels carry', async () => {
  const page = apiPage(READABLE_ANSWERS);
  page.run(`
    var heard = [];
    velmora.tray.TrayIcon.new({ id: 't', action: (e) => heard.push(['tray', e]) });
    velmora.menu.Menu.new({
      items: [{ id: 'open', text: 'Open', action: (id) => heard.push(['item', id]) },
              { item: 'Separator' }, { text: 'Mute', checked: true }],
      action: (id) => heard.push(['menu', id]),
    });
  `);
  for (let i = 0; i < 10; i++) {
    await settle();
  }
  const byCommand = (cmd) => page.calls.filter((call) => call.cmd === cmd).map(({ args }) => args);
  const [trayArgs] = byCommand('plugin:tray|new');
  const menuCalls = byCommand('plugin:menu|new');
  assert.deepEqual(normalized(menuCalls), [
    { kind: 'MenuItem', options: { id: 'open', text: 'Open' }, handler: 'channel' },
    { kind: 'Predefined', options: { item: 'Separator' } },
    { kind: 'Check', options: { text: 'Mute', checked: true } },
    // The fake shell answers every item with rid 8; items travel as their resource ids.
    { kind: 'Menu', options: { items: [8, 8, 8] }, handler: 'channel' },
  ]);
  const channelId = (args) => Number(args.handler.slice('__CHANNEL__:'.length));
  page.internals().runCallback(channelId(trayArgs), {
    index: 0,
    message: {
      type: 'Click', id: 't', button: 'Left', buttonState: 'Up', position: POSITION,
      rect: { position: { x: 0, y: 0 }, size: { width: 24, height: 24 } },
    },
  });
  page.internals().runCallback(channelId(menuCalls[0]), { index: 0, message: 'open' });
  page.internals().runCallback(channelId(menuCalls[3]), { index: 0, message: 'open' });
  const [[, trayEvent], ...chosen] = page.window.heard;
  assert.ok(trayEvent.position instanceof page.window.velmora.dpi.PhysicalPosition);
  assert.ok(trayEvent.rect.size instanceof page.window.velmora.dpi.PhysicalSize);
  assert.deepEqual(plain(trayEvent), {
    type: 'Click', id: 't', button: 'Left', buttonState: 'Up',
    position: { type: 'Physical', ...POSITION },
    rect: {
      position: { type: 'Physical', x: 0, y: 0 },
      size: { type: 'Physical', width: 24, height: 24 },
    },
  });
  assert.deepEqual(plain(chosen), [['item', 'open'], ['menu', 'open']]);
});

test('mocks replace the calls, the windows and file-source conversion until cleared', async () => {
  const page = apiPage({ 'plugin:app|name': 'from the shell' });
  page.run(`
    var mocked = [];
    velmora.mocks.mockIPC((cmd, args) => {
      mocked.push([cmd, args]);
      if (cmd === 'plugin:app|version') throw 'no version here';
      return cmd === 'plugin:app|name' ? 'mocked name' : Promise.resolve(null);
    });
    velmora.mocks.mockWindows('first', 'second');
    velmora.mocks.mockConvertFileSrc('windows');
  `);
  assert.equal(await page.run('velmora.app.getName()'), 'mocked name');
  await assert.rejects(page.run('velmora.app.getVersion()'),
    (reason) => reason === 'no version here');
  assert.equal(page.run('velmora.window.getCurrentWindow().label'), 'first');
  assert.equal(page.run('velmora.webview.getCurrentWebview().label'), 'first');
  const labels = await page.run(
    'velmora.window.getAllWindows().then((all) => all.map((w) => w.label))');
  assert.deepEqual(plain(labels), ['first', 'second']);
  await page.run('velmora.window.getCurrentWindow().show()');
  assert.equal(page.run("velmora.core.convertFileSrc('C:\\\\a b.png')"),
    'http://asset.localhost/C%3A%5Ca%20b.png');
  assert.deepEqual(plain(page.window.mocked), [
    ['plugin:app|name', {}],
    ['plugin:app|version', {}],
    ['plugin:window|show', { label: 'first' }],
  ]);
  assert.equal(page.fetches.length, 0);
  assert.throws(() => page.run("velmora.mocks.mockIPC('not a function')"),
    (error) => error.name === 'TypeError');

  page.run('velmora.mocks.clearMocks()');
  assert.equal(await page.run('velmora.app.getName()'), 'from the shell');
  assert.equal(page.run('velmora.window.getCurrentWindow().label'), 'main');
  assert.equal(page.run("velmora.core.convertFileSrc('a b')"), 'asset://localhost/a%20b');
  assert.deepEqual(page.calls.map(({ cmd }) => cmd), ['plugin:app|name']);
});

test('getters on Object.prototype do not change what the API sends or delivers', async () => {
  const page = apiPage(READABLE_ANSWERS);
  // A hostile or careless page: every name the API might look up answers something.
  page.run(`
    for (const name of ['item', 'items', 'checked', 'icon', 'end', 'action', 'label', 'rid',
                        'kind', 'windows', 'invoke', 'convertFileSrc', 'id', 'handler', 'window',
                        'type', 'width', 'height', 'x', 'y', 'position', 'rect', 'tooltip',
                        'plugin', 'event', 'channelId']) {
      Object.defineProperty(Object.prototype, name,
        { get() { return 'polluted'; }, configurable: true });
    }
    var got = [];
    var channel = new velmora.core.Channel((message) => got.push(message));
  `);
  await page.run("velmora.menu.Menu.new({ items: [{ text: 'Plain' }] })");
  assert.deepEqual(normalized(page.calls.map(({ args }) => args)), [
    { kind: 'MenuItem', options: { text: 'Plain' } },
    { kind: 'Menu', options: { items: [8] } },
  ]);
  page.calls.length = 0;
  await page.run("new velmora.tray.TrayIcon(20, 't').setTooltip('tip')");
  assert.deepEqual(plain(page.calls), [
    { cmd: 'plugin:tray|set_tooltip', args: { rid: 20, tooltip: 'tip' } },
  ]);
  assert.equal(page.run('velmora.window.getCurrentWindow().label'), 'main');
  assert.equal(page.run('velmora.webviewWindow.getCurrentWebviewWindow().window.label'), 'main');
  assert.deepEqual(plain(page.run('new velmora.dpi.LogicalSize(2, 3).toPhysical(2)')),
    { type: 'Physical', width: 4, height: 6 });
  const channelId = page.run('channel.id');
  page.internals().runCallback(channelId, page.run("({ index: 0, message: 'a' })"));
  page.internals().runCallback(channelId, page.run("({ index: 1, message: 'b' })"));
  assert.deepEqual(plain(page.window.got), ['a', 'b']);
});
