// The "mocks" member: page-side replacements of the bridge internals, for a page's own tests.
// While a mock is set the API never reaches the shell for what it replaces.

function mockIPC(handler) {
  if (typeof handler !== 'function') {
    throw new TypeError('mockIPC takes a function (cmd, args, options) => answer');
  }
  mocked.invoke = handler;
}

// The current window is `current`; the application's windows are it and `additional`.
function mockWindows(current, ...additional) {
  mocked.windows = Object.freeze({ current, all: Object.freeze([current, ...additional]) });
}

// File-source conversion as the shell's web view on this OS ("linux" or any other) does it.
function mockConvertFileSrc(osName) {
  mocked.convertFileSrc = (filePath, protocol = 'asset') => {
    const path = encodeURIComponent(filePath);
    return osName === 'linux'
      ? `${protocol}://localhost/${path}`
      : `http://${protocol}.localhost/${path}`;
  };
}

function clearMocks() {
  mocked.invoke = null;
  mocked.windows = null;
  mocked.convertFileSrc = null;
}

const mocks = { mockIPC, mockWindows, mockConvertFileSrc, clearMocks };
