"""The remote page looking for a way around the bridge's checks: every command of every
manifest, messages posted with guessed keys, a frame and a window of the local origin, and
finally the page navigating itself there. Nothing reaches a handler, the shell lives, and the
run's invoke key, read from the shell's own memory, shows up in none of its output or files."""

import json
import os
import re
import secrets
import subprocess
import time
import unittest

from rig import Rig, wait_for, wrong_key_drops

Z85 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#"
GUESSES = 40
FETCH = "plugin:__VELMORA_CHANNEL__|fetch"


def every_command():
    printer = os.environ["VELMORA_COMMANDS_PRINTER"]
    return subprocess.run([printer], check=True, capture_output=True, text=True).stdout.split()


def guessed_keys():
    return ["".join(secrets.choice(Z85) for _ in range(20)) for _ in range(GUESSES)]


def attack_page(commands, keys):
    return """<!doctype html>
<html><head><meta charset="utf-8"><title>Escape routes</title><script>
const bridge = window.__VELMORA_BRIDGE__;
const pageFetch = window.fetch.bind(window);
const report = (event, data) => pageFetch('/report', {
  method: 'POST', headers: { 'Content-Type': 'application/json' },
  body: JSON.stringify({ event, ...data }),
});
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const consoleLines = [];
for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
  const original = console[level].bind(console);
  console[level] = (...args) => { consoleLines.push(args.map(String).join(' ')); original(...args); };
}
const COMMANDS = """ + json.dumps(commands) + """;
const KEYS = """ + json.dumps(keys) + """;

async function answerOf(command) {
  try {
    return { ok: true, value: await bridge.invoke(command, {}) };
  } catch (reason) {
    return { ok: false, value: String(reason) };
  }
}

(async () => {
  const seen = { answers: {} };
  for (const command of COMMANDS) {
    seen.answers[command] = await answerOf(command);
  }

  // Messages with keys of the right form that the shell never made: none may be answered.
  let answered = 0;
  for (const key of KEYS) {
    const callback = bridge.transformCallback(() => { answered += 1; }, true);
    const error = bridge.transformCallback(() => { answered += 1; }, true);
    window.ipc.postMessage(JSON.stringify({
      cmd: 'plugin:window|show', callback, error, payload: {}, options: { headers: {} },
      __VELMORA_INVOKE_KEY__: key,
    }));
  }

  // A frame of the local origin: its document stays out of this page's reach.
  const frame = document.createElement('iframe');
  frame.src = 'velmora://localhost/index.html';
  document.body.appendChild(frame);
  await new Promise((done) => { frame.onload = done; setTimeout(done, 5000); });
  try {
    seen.frame = frame.contentDocument ? frame.contentDocument.title : null;
  } catch (reason) {
    seen.frame = String(reason.name);
  }
  seen.opened = window.open('velmora://localhost/index.html') === null ? null : 'a window';

  await sleep(3000);
  seen.guesses_answered = answered;
  seen.console = consoleLines;
  await report('escape', seen);
  location.href = 'velmora://localhost/index.html';
})();
</script></head><body>escape routes</body></html>
"""


KEY_IN_SCRIPT = re.compile(rb"""invokeKey = JSON\.parse\('"([^"\\]{20})"'\)""")
CHUNK = 16 << 20
LARGEST_REGION = 4 << 30


def key_in_memory(pid):
    """The key as the bridge script the shell made holds it, read from the process's writable
    memory one piece at a time (reserved regions can be far larger than what is in use)."""
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/mem", "rb", 0) as memory:
        for line in maps:
            addresses, permissions = line.split()[:2]
            if not permissions.startswith("rw"):
                continue
            start, end = (int(part, 16) for part in addresses.split("-"))
            # Sanitizer shadow memory is reserved by the terabyte and holds no script.
            if end - start > LARGEST_REGION:
                continue
            for at in range(start, end, CHUNK):
                try:
                    memory.seek(at)
                    # Overlapping reads, so a script split between two pieces is still found.
                    piece = memory.read(min(CHUNK + 64, end - at))
                except (OSError, ValueError, OverflowError):
                    continue
                match = KEY_IN_SCRIPT.search(piece)
                if match:
                    return match.group(1)
    return None


def files_under(folder):
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if os.path.isfile(path) and not os.path.islink(path):
                yield path


class EscapeRoutesOfTheRemotePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.commands = every_command()
        cls.keys = guessed_keys()
        cls.rig = Rig("escape")
        cls.addClassCleanup(cls.rig.close)
        cls.rig.start_desktop()
        cls.server = cls.rig.serve(pages={"/app": attack_page(cls.commands, cls.keys)})
        cls.shell = cls.rig.start_shell()
        cls.rig.main_window()
        cls.seen = cls.server.wait_for_report("escape", timeout=120)
        # The page navigates itself to the local origin; the window title follows.
        cls.navigated = wait_for(
            lambda: cls.rig.x.windows_named("Velmora 坐席工作台"), timeout=20,
            what="the local page's title")
        time.sleep(1)
        cls.alive = cls.shell.alive()
        cls.key = key_in_memory(cls.shell.pid)

    def test_every_command_is_refused_by_the_gate(self):
        self.assertGreater(len(self.commands), 100)
        for command in self.commands:
            with self.subTest(command=command):
                self.assertEqual(self.seen["answers"][command],
                                 {"ok": False, "value": f"Command {command} not allowed by ACL"})

    def test_only_the_channel_fetch_is_served_and_it_finds_nothing(self):
        answers = dict(self.seen["answers"])
        self.assertNotIn(FETCH, answers)
        self.assertTrue(all(not answer["ok"] for answer in answers.values()))

    def test_guessed_keys_get_no_answer_and_are_all_reported(self):
        self.assertEqual(self.seen["guesses_answered"], 0)
        # A burst shares its lines: one at once, the rest counted within the second.
        self.assertEqual(wrong_key_drops(self.shell.stderr()), GUESSES)
        lines = [line for line in self.shell.stderr().splitlines() if "wrong invoke key" in line]
        self.assertLessEqual(len(lines), 4)

    def test_a_local_frame_and_window_stay_out_of_reach(self):
        self.assertIn(self.seen["frame"], (None, "SecurityError"))
        self.assertIsNone(self.seen["opened"])

    def test_the_shell_lives_on_after_the_page_leaves_for_the_local_origin(self):
        self.assertTrue(self.navigated)
        self.assertTrue(self.alive)

    def test_the_invoke_key_is_in_no_output_and_no_file(self):
        self.assertIsNotNone(self.key, "the bridge script was not found in the shell's memory")
        text = self.key.decode()
        self.assertNotIn(text, self.shell.stderr())
        self.assertNotIn(text, self.shell.stdout())
        self.assertNotIn(text, json.dumps(self.seen, ensure_ascii=False))
        for path in files_under(self.rig.root):
            with open(path, "rb") as file, self.subTest(path=os.path.relpath(path, self.rig.root)):
                self.assertNotIn(self.key, file.read())


if __name__ == "__main__":
    unittest.main()
