#!/usr/bin/env python3
"""Serves a stand-in for the remote Velmora workbench on a loopback address, so the local build of
the shell has a page to show on a machine that cannot reach the real one.

    python3 tools/workbench_stand_in.py http://127.0.0.1:47810/app

Once the page has loaded and painted in the shell it asks for LOADED_SUFFIX below its own path,
and the stand-in prints the line "page loaded", so that a script can wait for the page to show.
"""

import http.server
import sys
from urllib.parse import urlsplit

LOADED_SUFFIX = "/loaded"

PAGE = """<!doctype html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>Velmora workbench (local stand-in)</title>
<style>
  body { font-family: sans-serif; margin: 2em; color: #1d2733; }
  .note { background: #fff4d6; border: 1px solid #e8c766; padding: 0.8em 1em; border-radius: 6px; }
  textarea { width: 32em; height: 8em; font: inherit; }
</style>
</head>
<body>
<h1>Velmora 坐席工作台</h1>
<p class="note">This is a local stand-in for the remote workbench, served by
<code>tools/workbench_stand_in.py</code> on this machine. The real workbench is a remote web
application; the product build of the shell shows that one instead.</p>
<p>Type something, close the window (it goes to the tray), bring it back from the tray icon:
what you typed is still here.</p>
<label for="notes">Notes</label><br>
<textarea id="notes" autofocus placeholder="坐席备注…"></textarea>
<script>
  // Two frames after the load event the page has been painted.
  addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => {
    fetch(location.pathname.replace(/\/$/, '') + '__LOADED_SUFFIX__');
  })));
</script>
</body>
</html>
"""


def main():
    address = urlsplit(sys.argv[1] if len(sys.argv) > 1 else "http://127.0.0.1:47810/app")
    if address.hostname not in ("127.0.0.1", "localhost", "::1"):
        sys.exit("the stand-in serves loopback addresses only")
    body = PAGE.replace("__LOADED_SUFFIX__", LOADED_SUFFIX).encode()
    loaded_path = address.path.rstrip("/") + LOADED_SUFFIX

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            path = self.path.split("?")[0]
            if path == loaded_path:
                self.send_response(204)
                self.end_headers()
                print("page loaded", flush=True)
                return
            if path != address.path:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    http.server.ThreadingHTTPServer.allow_reuse_address = True
    server = http.server.ThreadingHTTPServer((address.hostname, address.port or 80), Handler)
    print(f"stand-in workbench at {address.geturl()}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
