"""The web-view seam carries what the bridge is built on: a custom scheme with method, headers,
body and URI, answered later from another thread with status, headers and body; posted messages
with the page's address, from the top frame only; scripts evaluated from another thread;
main-frame-only start-up scripts; a report of each new page in the main frame (a load or a reload,
not a frame's load and not a move within the document)."""

import json
import os
import subprocess
import threading
import unittest

from rig import WORKBENCH_URL, Rig

PROBE = os.environ.get("VELMORA_WEB_VIEW_PROBE", "")

PAGE = """<!doctype html><meta charset="utf-8"><title>seam</title>
<iframe src="frame"></iframe>
<script>
function report(data) {
  return fetch('/report', {method: 'POST', body: JSON.stringify(data)});
}
window.probeEvaluated = async (text) => {
  await report({event: 'evaluated', text, hash: location.hash});
  if (!location.hash) {
    location.hash = 'moved';
    location.reload();
  }
};
addEventListener('load', async () => {
  const frame = document.querySelector('iframe').contentWindow;
  await report({event: 'scripts', main: window.probeMainFrame === true,
                all: window.probeAllFrames === true,
                frame_main: frame.probeMainFrame === true, frame_all: frame.probeAllFrames === true,
                frame_ipc: typeof frame.ipc,
                frame_handler: typeof (frame.webkit && frame.webkit.messageHandlers.ipc),
                main_handler: typeof (window.webkit && window.webkit.messageHandlers.ipc)});
  try {
    const answer = await fetch('probe://localhost/a%20path?q=1', {
      method: 'POST', headers: {'X-Test': 'yes', 'Content-Type': 'text/plain'}, body: 'hello'});
    await report({event: 'answer', status: answer.status, probe: answer.headers.get('X-Probe'),
                  body: await answer.json()});
  } catch (error) {
    await report({event: 'answer', error: String(error)});
  }
  window.ipc.postMessage('ping');
});
</script>"""


class WebViewSeam(unittest.TestCase):
    def test_protocol_messages_and_scripts(self):
        with Rig("web-view-seam") as rig:
            rig.start_desktop()
            page_path = WORKBENCH_URL.split("127.0.0.1", 1)[1].split("/", 1)[1]
            server = rig.serve(pages={"/frame": "<!doctype html><p>frame</p>"})
            server.pages[f"/{page_path}"] = PAGE
            probe = rig._start([PROBE, WORKBENCH_URL, os.path.join(rig.root, "data")],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            lines = []
            reader = threading.Thread(target=lambda: lines.extend(probe.stdout), daemon=True)
            reader.start()

            scripts = server.wait_for_report("scripts")
            self.assertEqual((scripts["main"], scripts["all"]), (True, True))
            self.assertEqual((scripts["frame_main"], scripts["frame_all"]), (False, True))
            # Posted messages come from the top frame alone: no page script of any frame holds
            # the engine's handler, and frames get no window.ipc.
            self.assertEqual((scripts["frame_ipc"], scripts["frame_handler"],
                              scripts["main_handler"]), ("undefined", "undefined", "undefined"))

            answer = server.wait_for_report("answer")
            self.assertEqual(answer.get("status"), 201, answer)
            self.assertEqual(answer["probe"], "answered")
            echo = answer["body"]
            self.assertEqual(echo["method"], "POST")
            self.assertEqual(echo["uri"], "probe://localhost/a%20path?q=1")
            self.assertEqual(echo["body"], "hello")
            headers = {name.lower(): value for name, value in echo["headers"].items()}
            self.assertEqual(headers["x-test"], "yes")
            self.assertEqual(headers["origin"], "http://127.0.0.1:" + WORKBENCH_URL.split(":")[2].split("/")[0])

            evaluated = server.wait_for_report("evaluated")
            self.assertEqual(evaluated["text"], "ping")
            messages = [json.loads(line.split(" ", 1)[1]) for line in list(lines)
                        if line.startswith("message ")]
            self.assertEqual(messages[0], {"text": "ping", "page": WORKBENCH_URL,
                                           "current": WORKBENCH_URL})

            server.wait_for_report("evaluated", where=lambda r: r["hash"] == "#moved")
            committed = [line.split(" ", 1)[1].strip() for line in list(lines)
                         if line.startswith("committed ")]
            self.assertEqual(committed, [WORKBENCH_URL, WORKBENCH_URL + "#moved"])


if __name__ == "__main__":
    unittest.main()
