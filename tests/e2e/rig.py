"""A desktop for end-to-end tests: Xvfb on a display of its own, the trayer notification area, a
private D-Bus session bus, a loopback server for the workbench page that records what the page
POSTs back, and the shell itself, each with its own HOME and XDG folders. Everything it starts is
ended when the rig closes, also when a test fails.

    with Rig("startup") as rig:
        rig.start_desktop()
        server = rig.serve()
        shell = rig.start_shell()
        server.wait_for_report("load")
"""

import ctypes
import http.server
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
from urllib.parse import urlsplit

import xlib

SHELL = os.environ.get("VELMORA_SHELL", "")
# The variant whose window "main" opens the local page "/checks.html", which loads "/checks.js"
# from the loopback server (the origin of WORKBENCH_URL).
LOCAL_PAGE_SHELL = os.environ.get("VELMORA_LOCAL_PAGE_SHELL", "")
WORKBENCH_URL = os.environ.get("VELMORA_WORKBENCH_URL", "http://127.0.0.1:47811/app")
ARTIFACTS = os.environ.get("VELMORA_E2E_ARTIFACTS") or os.path.join(tempfile.gettempdir(),
                                                                     "velmora-e2e-artifacts")
MAIN_WINDOW_TITLE = "Velmora 坐席工作台"
# The start of a script that the local page loads from the test's server: `send(event, seen)`
# POSTs a report there, and `origin` is that server's origin.
LOCAL_PAGE_REPORTER = """
// Read while the script runs: there is no current script once it awaits.
const origin = new URL(document.currentScript.src).origin;
function send(event, seen) {
  return fetch(origin + '/report',
               { method: 'POST', mode: 'no-cors', body: JSON.stringify({ event, ...seen }) });
}
"""
NOTES_FIELD = (220, 215)
IDENTIFIER = "com.tessaly.pellamo-seat"
FAKE_NOTIFICATION_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                        "support", "fake_notification_server.py")

# The stand-in workbench page: it reports its load, every input and every change of visibility,
# each with what it holds, so a test sees the page from the inside. "page_id" changes on reload.
# The notes field sits at a fixed place: NOTES_FIELD is a point inside it, in window pixels.
WORKBENCH_PAGE = """<!doctype html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>Workbench stand-in</title>
<style>#notes { position: fixed; left: 20px; top: 200px; width: 400px; height: 30px; }</style>
</head>
<body>
<h1>Workbench stand-in</h1>
<p>This page stands in for the remote Velmora workbench in the end-to-end tests.</p>
<label>Notes <input id="notes" autofocus></label>
<script>
const pageId = Math.random().toString(36).slice(2);
function report(event) {
  const notes = document.getElementById('notes');
  fetch('/report', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      event, page_id: pageId, href: location.href, title: document.title,
      notes: notes ? notes.value : null, visibility: document.visibilityState,
      shell_flag: window.isVelmoraShell === true,
    }),
  });
}
window.addEventListener('load', () => report('load'));
document.addEventListener('visibilitychange', () => report('visibility'));
document.addEventListener('input', () => report('input'));
</script>
</body>
</html>
"""


CONTENT_TYPES = {".js": "text/javascript; charset=utf-8"}

_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def _die_with_the_test():
    # Runs in the child before exec: a test killed from outside takes its desktop along.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def log(*parts):
    print("[rig]", *parts, file=sys.stderr, flush=True)


# What the shell drops of a page's calls, as its lines on the error stream name it.
WRONG_KEY = ("a call with a wrong invoke key", "calls with a wrong invoke key")
UNREAD = ("a posted message that came faster than the shell reads",
          "posted messages that came faster than the shell reads")


def dropped_calls(stderr, thing=WRONG_KEY):
    """How many calls the shell's lines on its error stream report as dropped for this reason."""
    one, many = thing
    line = re.compile(f"bridge: (?:{re.escape(one)} was dropped|([0-9]+) {re.escape(many)} "
                      "were dropped)")
    count = 0
    for text in stderr.splitlines():
        match = line.fullmatch(text.strip())
        if match:
            count += int(match.group(1) or 1)
        elif "bridge: " in text and "dropped" in text and many in text:
            raise AssertionError(f"an unexpected line: {text!r}")
    return count


def wrong_key_drops(stderr):
    return dropped_calls(stderr, WRONG_KEY)


def wait_for(predicate, timeout=20.0, interval=0.1, what="the condition"):
    """The predicate's first truthy value; fails the test after the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def _children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def process_tree(pid):
    """The process and every descendant of it that is still running."""
    tree, pending = [], [pid]
    while pending:
        current = pending.pop()
        tree.append(current)
        pending.extend(_children_of(current))
    return tree


class WorkbenchServer:
    """Serves the workbench page at the compiled-in loopback address and records the reports."""

    def __init__(self, url=WORKBENCH_URL, pages=None):
        parts = urlsplit(url)
        self.url = url
        self.pages = {parts.path: WORKBENCH_PAGE}
        self.pages.update(pages or {})
        self.reports = []
        # (path, time.monotonic()) of every GET, in the order they came.
        self.requests = []
        self._lock = threading.Condition()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = self.path.split("?")[0]
                with server._lock:
                    server.requests.append((path, time.monotonic()))
                    server._lock.notify_all()
                page = server.pages.get(path)
                if page is None:
                    self.send_error(404)
                    return
                body = page.encode()
                self.send_response(200)
                self.send_header("Content-Type", CONTENT_TYPES.get(os.path.splitext(path)[1],
                                                                   "text/html; charset=utf-8"))
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                data = self.rfile.read(length)
                try:
                    report = json.loads(data)
                except ValueError:
                    report = {"event": "unreadable", "raw": data.decode("utf-8", "replace")}
                with server._lock:
                    server.reports.append(report)
                    server._lock.notify_all()
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        # Another test run may still hold the port for a moment.
        self._httpd = wait_for(lambda: self._bind(parts.hostname, parts.port, Handler),
                               timeout=60, interval=0.5, what=f"port {parts.port}")
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()

    @staticmethod
    def _bind(host, port, handler):
        try:
            http.server.ThreadingHTTPServer.allow_reuse_address = True
            return http.server.ThreadingHTTPServer((host, port), handler)
        except OSError:
            return None

    def wait_for_report(self, event, timeout=30.0, where=lambda report: True):
        """The first report of this event (after `after`) that satisfies `where`."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for report in self.reports:
                    if report.get("event") == event and where(report):
                        return report
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise AssertionError(f"no '{event}' report from the page; got {self.reports}")
                self._lock.wait(remaining)

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


class NotificationServer:
    """The fake org.freedesktop.Notifications server of the unit tests, on the rig's bus: it keeps
    one JSON object per Notify call it received. It lives as long as its standard input is open."""

    def __init__(self, popen):
        self.popen = popen
        self.notifications = []
        self._ready = False
        self._lock = threading.Condition()
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()
        with self._lock:
            if not self._lock.wait_for(lambda: self._ready, timeout=20):
                raise AssertionError("the fake notification server did not start")

    def _read(self):
        try:
            for line in self.popen.stdout:
                with self._lock:
                    if line.strip() == "ready":
                        self._ready = True
                    else:
                        self.notifications.append(json.loads(line))
                    self._lock.notify_all()
        except (OSError, ValueError):
            pass  # the rig closed the pipe while ending the server

    def wait_for_notification(self, timeout):
        """The first Notify call received, or None when none came within the timeout."""
        with self._lock:
            self._lock.wait_for(lambda: self.notifications, timeout=timeout)
            return self.notifications[0] if self.notifications else None


class ShellProcess:
    def __init__(self, popen, stderr_path, stdout_path):
        self.popen = popen
        self.stderr_path = stderr_path
        self.stdout_path = stdout_path

    @property
    def pid(self):
        return self.popen.pid

    def alive(self):
        return self.popen.poll() is None

    def wait(self, timeout=20.0):
        """The exit code; fails the test when the process is still running after the timeout."""
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the shell still runs after {timeout:.0f} s") from None

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as stream:
            return stream.read()

    def stdout(self):
        with open(self.stdout_path, encoding="utf-8", errors="replace") as stream:
            return stream.read()


class Rig:
    def __init__(self, name):
        self.name = name
        self.root = tempfile.mkdtemp(prefix=f"velmora-e2e-{name}-")
        self.home = os.path.join(self.root, "home")
        self.data_home = os.path.join(self.home, ".local", "share")
        self.config_home = os.path.join(self.home, ".config")
        # In place of /etc/xdg, which the shell would write to when it may.
        self.config_dirs = os.path.join(self.root, "xdg")
        self.runtime_dir = os.path.join(self.root, "runtime")
        for folder in (self.home, self.runtime_dir):
            os.makedirs(folder, mode=0o700)
        self.display = None
        self.bus_address = None
        self._processes = []
        self._servers = []
        self._x = None
        self._xsettings_owner = None
        self._xsettings_serial = 0
        os.makedirs(ARTIFACTS, exist_ok=True)

    # -- lifetime ---------------------------------------------------------------------------

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self._x:
            self._x.close()
            self._x = None
        for server in self._servers:
            server.close()
        self._servers.clear()
        for popen in reversed(self._processes):
            self._end(popen)
            for stream in (popen.stdin, popen.stdout):
                if stream:
                    stream.close()
        self._processes.clear()
        shutil.rmtree(self.root, ignore_errors=True)

    @staticmethod
    def _end(popen):
        tree = process_tree(popen.pid) if popen.poll() is None else []
        for pid in reversed(tree):
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            popen.wait(3)
        except subprocess.TimeoutExpired:
            pass
        for pid in tree:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            popen.wait(3)
        except subprocess.TimeoutExpired:
            log("could not end", popen.args)

    def _start(self, args, **options):
        options.setdefault("stdin", subprocess.DEVNULL)
        popen = subprocess.Popen(args, env=options.pop("env", self.environment()),
                                 start_new_session=True, preexec_fn=_die_with_the_test,
                                 **options)
        self._processes.append(popen)
        return popen

    # -- the desktop ------------------------------------------------------------------------

    def environment(self, **overrides):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_CONFIG_DIRS": self.config_dirs,
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "LANG": "C.UTF-8",
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
        }
        if self.display:
            env["DISPLAY"] = self.display
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env.update(overrides)
        return {key: value for key, value in env.items() if value is not None}

    def start_display(self, width=1920, height=1080, dpi=None):
        read_end, write_end = os.pipe()
        args = ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
                f"{width}x{height}x24"]
        if dpi:
            args += ["-dpi", str(dpi)]
        self._start(args, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.display = f":{number}"
        self._x = xlib.Display(self.display)
        log("display", self.display)

    def set_font_dpi(self, dpi):
        """The desktop's DPI setting (Xft.dpi), which the shell takes as the monitor's scale."""
        self.x.set_root_text_property("RESOURCE_MANAGER", f"Xft.dpi:\t{dpi}\n")

    def set_xsettings(self, settings):
        """Serves the desktop settings that GTK reads from an XSETTINGS manager, e.g.
        {"Net/ThemeName": "Adwaita", "Xft/DPI": 96 * 1024}; a later call changes them."""
        if self._xsettings_owner is None:
            self._xsettings_owner = self.x.create_window()
        self._xsettings_serial += 1
        data = struct.pack("<B3xII", 0, self._xsettings_serial, len(settings))
        for name, value in settings.items():
            encoded = name.encode()
            padded = encoded + b"\0" * (-len(encoded) % 4)
            if isinstance(value, int):
                data += struct.pack("<BxH", 0, len(encoded)) + padded
                data += struct.pack("<Ii", self._xsettings_serial, value)
            else:
                text = value.encode()
                data += struct.pack("<BxH", 1, len(encoded)) + padded
                data += struct.pack("<II", self._xsettings_serial, len(text))
                data += text + b"\0" * (-len(text) % 4)
        self.x.set_property(self._xsettings_owner, "_XSETTINGS_SETTINGS", "_XSETTINGS_SETTINGS",
                            data)
        if self._xsettings_serial == 1:
            self.x.own_selection(self._xsettings_owner, "_XSETTINGS_S0")

    def start_tray(self, dock=False):
        # Under a window manager the tray is a dock, so it gets no frame and takes no focus.
        self._start(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                     "--width", "120", "--heighttype", "pixel", "--height", "32",
                     "--SetDockType", "true" if dock else "false", "--SetPartialStrut", "false",
                     "--transparent", "false"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.x.windows_named("panel"), what="the tray")

    def start_bus(self):
        popen = self._start(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                             f"--address=unix:dir={self.runtime_dir}"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.bus_address = popen.stdout.readline().strip()
        if not self.bus_address:
            raise AssertionError("the session bus did not start")

    def start_window_manager(self):
        """Openbox (Debian's default configuration), and waits until it manages the screen."""
        self._start(["openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.x.property(self.x.root, "_NET_SUPPORTING_WM_CHECK"),
                 what="the window manager")

    def start_desktop(self, width=1920, height=1080, dpi=None, window_manager=False):
        self.start_display(width, height)
        if dpi:
            self.set_font_dpi(dpi)
        if window_manager:
            self.start_window_manager()
        self.start_bus()
        self.start_tray(dock=window_manager)

    def start_notification_server(self):
        """The fake notification server on the rig's bus (start the bus first)."""
        popen = self._start(["/usr/bin/python3", FAKE_NOTIFICATION_SERVER], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return NotificationServer(popen)

    def start_program(self, args):
        """Another application on the rig's desktop, ended with the rig."""
        return self._start(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @property
    def x(self):
        return self._x

    # -- the page and the shell ------------------------------------------------------------

    def serve(self, pages=None):
        server = WorkbenchServer(pages=pages)
        self._servers.append(server)
        return server

    def start_shell(self, args=(), executable=None, **env):
        executable = executable or SHELL
        if not executable:
            raise AssertionError("VELMORA_SHELL names no executable")
        stem = os.path.join(self.root, f"shell-{len(self._processes)}")
        with open(stem + ".err", "wb") as stderr, open(stem + ".out", "wb") as stdout:
            popen = self._start([executable, *args], env=self.environment(**env), stdout=stdout,
                                stderr=stderr)
        return ShellProcess(popen, stem + ".err", stem + ".out")

    def start_local_page_shell(self, **env):
        """The variant whose window "main" shows a page of local origin (see LOCAL_PAGE_SHELL)."""
        if not LOCAL_PAGE_SHELL:
            raise AssertionError("VELMORA_LOCAL_PAGE_SHELL names no executable")
        return self.start_shell(executable=LOCAL_PAGE_SHELL, **env)

    # -- what is on the screen -------------------------------------------------------------

    def main_window(self, timeout=20.0):
        return wait_for(lambda: next(iter(self.x.windows_named(MAIN_WINDOW_TITLE)), None),
                        timeout=timeout, what="window main")

    def tray_icons(self):
        """Embedded icons: the viewable XEmbed clients inside the tray's panel."""
        icons = []
        for panel in self.x.windows_named("panel"):
            for window in self.x.descendants(panel):
                if self.x.property(window, "_XEMBED_INFO") is not None and self.x.is_viewable(window):
                    icons.append(window)
        return icons

    def tray_icon(self, timeout=20.0):
        return wait_for(lambda: next(iter(self.tray_icons()), None), timeout=timeout,
                        what="the tray icon")

    def pop_ups(self):
        """Viewable override-redirect windows: menus and tooltips."""
        found = []
        for window in self.x.children(self.x.root):
            attributes = self.x.attributes(window)
            if attributes and attributes.override_redirect and self.x.is_viewable(window) \
                    and attributes.width > 8 and attributes.height > 8:
                found.append(window)
        return found

    def window_type_is(self, window, type_name):
        value = self.x.property(window, "_NET_WM_WINDOW_TYPE")
        if not value:
            return False
        atoms = [int.from_bytes(value[i:i + 8], sys.byteorder) for i in range(0, len(value), 8)]
        return self.x.atom(f"_NET_WM_WINDOW_TYPE_{type_name}") in atoms

    def open_menu(self, timeout=10.0):
        """The tray menu once it is open on the screen."""
        return wait_for(lambda: next((w for w in self.pop_ups()
                                      if self.window_type_is(w, "POPUP_MENU")), None),
                        timeout=timeout, what="the tray menu")

    def choose_menu_item(self, index, count=2):
        """Clicks the item at this position of the open menu of `count` items."""
        menu = self.open_menu()
        _, _, width, height = self.x.root_geometry(menu)
        self.click(menu, 1, width // 2, height * (2 * index + 1) // (2 * count))

    def cardinals(self, window, name):
        """A format-32 property as a list of numbers, or None."""
        value = self.x.property(window, name)
        if value is None:
            return None
        size = ctypes.sizeof(ctypes.c_long)
        return [int.from_bytes(value[i:i + size], sys.byteorder) for i in range(0, len(value), size)]

    def frame_rectangle(self, window):
        """(x, y, width, height) of the window with the frame its window manager draws around it."""
        x, y, width, height = self.x.root_geometry(window)
        left, right, top, bottom = self.cardinals(window, "_NET_FRAME_EXTENTS") or (0, 0, 0, 0)
        return x - left, y - top, width + left + right, height + top + bottom

    def wm_state(self, window):
        """The ICCCM state the window manager gives the window: "normal", "iconic" or None."""
        state = self.cardinals(window, "WM_STATE")
        return {1: "normal", 3: "iconic"}.get(state[0]) if state else None

    def net_wm_state(self, window):
        """The names of the window's _NET_WM_STATE atoms, e.g. {"HIDDEN"}."""
        atoms = set(self.cardinals(window, "_NET_WM_STATE") or [])
        return {name for name in ("HIDDEN", "FOCUSED", "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
                if self.x.atom(f"_NET_WM_STATE_{name}") in atoms}

    def has_focus(self, window):
        focus = self.x.focus()
        return focus == window or focus in set(self.x.descendants(window))

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.environment(), check=True)

    def click(self, window, button=1, x=None, y=None):
        """Moves the pointer over the window (its middle unless given) and clicks."""
        _, _, width, height = self.x.root_geometry(window)
        self.xdotool("mousemove", "--window", window, width // 2 if x is None else x,
                     height // 2 if y is None else y, "click", button)

    def screenshot(self, label, settle=1.0):
        """Saves the whole screen as ARTIFACTS/<rig name>-<label>.png, after a moment for painting."""
        time.sleep(settle)
        path = os.path.join(ARTIFACTS, f"{self.name}-{label}.png")
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       env=self.environment(), check=True)
        log("screenshot", path)
        return path
