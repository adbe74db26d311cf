#!/usr/bin/env python3
"""End-to-end runs of the program through its headless front end.

Usage: headless_tests.py PATH-TO-CHATTERLODE
"""
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from harness import block_signature, headless_environment, key_scripts, scratch_folder  # noqa: E402

PROGRAM = None
SCRIPTS = key_scripts()
SIGNATURE = block_signature()
TITLE = "    »»» The Chatterlode ][! «««"
PROMPT = 'Now press space to start your conversation with Tovik. Tell him "Bye" to quit.'
GREETING = "Hi, I'm Tovik! Let's talk!"


def run(keys, program=None, cwd=None, prefix=()):
    result = subprocess.run(list(prefix) + [program or PROGRAM], input=keys, capture_output=True,
                            env=headless_environment(), cwd=cwd, timeout=60)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


class Screen:
    def __init__(self, heading, rows):
        match = re.fullmatch(r"== (text|graphics) (\d+)x(\d+) cursor (\d+),(\d+)", heading)
        assert match, heading
        self.mode = match.group(1)
        self.columns, self.height = int(match.group(2)), int(match.group(3))
        self.cursor = (int(match.group(4)), int(match.group(5)))
        self.text, self.colours = [], []
        for row in rows:
            cells, hexes = row[:self.columns], row[self.columns:]
            assert hexes[0] == "|" and len(hexes) == 1 + 2 * self.columns, repr(row)
            self.text.append(cells)
            self.colours.append([hexes[1 + 2 * i:3 + 2 * i] for i in range(self.columns)])

    def row(self, number):  # 1-based in text mode, 0-based in graphics mode, as the headings count
        return self.text[number - 1 if self.mode == "text" else number]

    def colour(self, number, column):
        return self.colours[number - 1 if self.mode == "text" else number][column]


def parse(output):
    lines = output.split("\n")
    assert lines[-1] == "", "output ends with a line end"
    lines = lines[:-1]
    screens, i = [], 0
    while i < len(lines) and lines[i].startswith("== "):
        screen = Screen(lines[i], lines[i + 1:i + 26])
        assert len(screen.text) == screen.height == 25
        screens.append(screen)
        i += 26
    return screens, lines[i:]


class HeadlessRun(unittest.TestCase):
    def test_every_key_script_ends_as_it_says(self):
        for name, script in SCRIPTS.items():
            with self.subTest(name):
                code, out, err = run(script.keys)
                screens, tail = parse(out)
                self.assertTrue(screens)
                if script.ends == "exit":
                    self.assertEqual((code, tail), (0, ["exit 0"]), err)
                    self.assertEqual(screens[-1].row(5), "And a nice good bye to you too!".ljust(80))
                else:
                    self.assertEqual((code, tail), (1, ["end of input", "exit 1"]), err)

    def test_whole_conversation(self):
        code, out, err = run(SCRIPTS["whole_conversation"].keys)
        self.assertEqual(code, 0, err)
        screens, tail = parse(out)
        self.assertEqual(tail, ["exit 0"])

        title = screens[0]
        self.assertEqual(title.mode, "text")
        self.assertEqual(title.cursor, (1, 25))
        self.assertEqual(title.row(2), TITLE.ljust(80))
        self.assertEqual(set(title.colours[1][:len(TITLE)]), {"09"})
        self.assertEqual(title.row(5), "Welcome to the Chatterlode ][!".ljust(80))
        self.assertEqual(title.colour(5, 0), "0d")
        self.assertTrue(title.row(6).startswith("Tovik has noticed that you use a(n) "))
        self.assertEqual(title.colour(6, 0), "0e")
        self.assertEqual(title.row(24), PROMPT.ljust(80))
        self.assertEqual(set(title.colours[23][:len(PROMPT)]), {"0f"})

        graphics = [s for s in screens if s.mode == "graphics"]
        self.assertTrue(graphics)
        first = graphics[0]
        self.assertEqual(first.cursor, (1, 4))
        self.assertEqual(first.row(2)[1:27], GREETING)
        self.assertEqual(first.colours[2][1:27], ["09"] * 26)
        self.assertEqual(first.row(2)[0], "░")
        typing = [s for s in graphics if s.row(4)[1:6] == "hello"]
        self.assertTrue(typing)
        self.assertEqual(typing[0].colours[4][1:6], ["07"] * 5)
        answered = graphics[-1]
        self.assertEqual(answered.colour(3, 1), "08")  # a reply stands at (1, 3)

        farewell = screens[-1]
        self.assertEqual(farewell.mode, "text")
        self.assertEqual(farewell.row(2), TITLE.ljust(80))
        self.assertEqual(farewell.row(5), "And a nice good bye to you too!".ljust(80))
        self.assertEqual(farewell.row(6),
                         'In the conversation with Tovik you used 3 utterances, including the "Bye".'.ljust(80))
        self.assertEqual(farewell.cursor, (1, 25))

    def test_screen_printed_only_when_it_changed(self):
        # Keys swallowed at the space-bar wait change nothing, so no screen follows them.
        _, out_plain, _ = run(b" bye\r")
        _, out_swallowed, _ = run(SCRIPTS["swallowed_at_the_notices"].keys)
        self.assertEqual(len(parse(out_plain)[0]), len(parse(out_swallowed)[0]))

    def test_end_of_input(self):
        code, out, _ = run(SCRIPTS["input_ends_while_typing"].keys)
        self.assertEqual(code, 1)
        screens, tail = parse(out)
        self.assertEqual(tail, ["end of input", "exit 1"])
        self.assertEqual(screens[-1].mode, "graphics")
        self.assertEqual(screens[-1].row(4)[1:4], "hel")
        code, out, _ = run(b"")
        self.assertEqual((code, parse(out)[1]), (1, ["end of input", "exit 1"]))
        code, out, _ = run(b" \x00")  # the input ends inside an extended key
        self.assertEqual((code, parse(out)[1]), (1, ["end of input", "exit 1"]))

    def test_closed_input_is_the_end_of_input(self):
        # Nothing the program opens may take the closed descriptor's place.
        result = subprocess.run(["sh", "-c", 'exec "$0" <&-', PROGRAM], capture_output=True,
                                env=headless_environment(), timeout=60)
        screens, tail = parse(result.stdout.decode("utf-8"))
        self.assertEqual((result.returncode, tail), (1, ["end of input", "exit 1"]))
        self.assertEqual({s.mode for s in screens}, {"text"})  # no key reached the title screen
        self.assertEqual(screens[0].row(24), PROMPT.ljust(80))

    def test_extended_and_control_keys_are_not_typed(self):
        code, out, _ = run(SCRIPTS["extended_and_control_keys"].keys)
        self.assertEqual(code, 0)
        screens, _ = parse(out)
        echoes = [s.row(4)[1:4] for s in screens if s.mode == "graphics"]
        self.assertIn("ab░", echoes)
        self.assertEqual(screens[-1].row(6), "In the conversation with Tovik you used 2 utterances, including the \"Bye\".".ljust(80))

    def test_polish_letters_shown_in_utf8(self):
        # CP852: 0xA5 is ą, 0x9D is Ł.
        code, out, _ = run(SCRIPTS["polish_letters"].keys)
        self.assertEqual(code, 0)
        screens, _ = parse(out)
        self.assertIn("ąŁ", [s.row(4)[1:3] for s in screens if s.mode == "graphics"])


class DamagedProgram(unittest.TestCase):
    def copy_with(self, change):
        path = os.path.join(scratch_folder(self), "chatterlode")
        with open(PROGRAM, "rb") as f:
            data = bytearray(f.read())
        change(data)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o755)
        return path

    def failure_screen(self, path):
        code, out, _ = run(b" bye\r", program=path)
        self.assertEqual(code, 0)
        screens, tail = parse(out)
        self.assertEqual(tail, ["exit 0"])
        last = screens[-1]
        self.assertEqual(last.mode, "text")
        self.assertEqual(last.row(23), PROMPT.ljust(80))  # scrolled up by the message's line end
        self.assertEqual(last.cursor, (1, 25))
        self.assertEqual(last.colour(24, 0), "0c")
        return last.row(24).rstrip()

    def signature(self, data):
        at = data.rfind(SIGNATURE)
        self.assertGreater(at, 0, "the program carries its picture")
        return at

    def test_wrong_signature(self):
        def change(data):
            data[self.signature(data)] = ord("v")
        self.assertEqual(self.failure_screen(self.copy_with(change)), "Tovik says this program is damaged!")

    def test_no_colour_table(self):
        def change(data):
            data[self.signature(data) + 10] &= 0x7F
        self.assertEqual(self.failure_screen(self.copy_with(change)), "Tovik says his picture is damaged!")

    def test_picture_cut_off(self):
        def change(data):
            del data[self.signature(data) + 3:]
        self.assertEqual(self.failure_screen(self.copy_with(change)), "Tovik says this program is damaged!")


class Confinement(unittest.TestCase):
    def test_writes_nothing_and_runs_as_an_ordinary_user(self):
        directory = scratch_folder(self)
        program = os.path.join(directory, "chatterlode")
        shutil.copy(PROGRAM, program)
        os.chmod(directory, 0o755)
        work = os.path.join(directory, "work")
        os.mkdir(work)
        os.chmod(work, 0o777)
        prefix = []
        if os.geteuid() == 0:
            prefix = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        trace = os.path.join(directory, "trace")
        prefix = ["strace", "-f", "-qq", "-e", "trace=open,openat,creat,rename,unlink,mkdir", "-o", trace] + prefix
        code, out, err = run(b" hello\rbye\r", program=program, cwd=work, prefix=prefix)
        self.assertEqual(code, 0, err)
        self.assertEqual(parse(out)[1], ["exit 0"])
        self.assertEqual(os.listdir(work), [])
        with open(trace) as f:
            calls = [line for line in f if "open" in line or "creat" in line]
        # The program's own calls start once it has been executed.
        own = [c for c in calls if "O_WRONLY" in c or "O_RDWR" in c or "O_CREAT" in c or "creat(" in c]
        self.assertEqual(own, [])
        self.assertTrue(any("/proc/self/exe" in c and "O_RDONLY" in c for c in calls), "it reads its own image")


FAREWELL_TWO = 'In the conversation with Tovik you used 2 utterances, including the "Bye".'
OUTPUT_LOST = 74


def start(program, **options):
    """The program started with pipes on both sides, as a script runs it."""
    return subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=headless_environment(), **options)


def read_screen(stream):
    """One screen read from a running program: its heading and 25 rows."""
    lines = [stream.readline().decode("utf-8").rstrip("\n") for _ in range(26)]
    return Screen(lines[0], lines[1:])


class LostOutput(unittest.TestCase):
    """Output that cannot be written ends the run at once with its own code."""

    def assertOutputLost(self, code, err):
        self.assertEqual(code, OUTPUT_LOST, err)
        self.assertIn("cannot be written to standard output", err)

    def test_full_device_and_closed_output(self):
        for name, redirection in (("full device", "> /dev/full"), ("closed output", ">&-")):
            with self.subTest(name):
                result = subprocess.run(["sh", "-c", f'exec "$0" {redirection}', PROGRAM], input=b" hello\rbye\r",
                                        capture_output=True, env=headless_environment(), timeout=60)
                self.assertOutputLost(result.returncode, result.stderr.decode())

    def test_dead_pipe_with_endless_input(self):
        # SIGPIPE ignored, as Python leaves it for its children without
        # restore_signals: the writes fail with EPIPE instead of killing.
        process = start(PROGRAM, restore_signals=False)
        read_screen(process.stdout)
        process.stdout.close()
        try:
            for _ in range(2000):  # far more keys than the run may take once its reader is gone
                process.stdin.write(b" hello\r" * 64)
                process.stdin.flush()
            process.stdin.close()
        except BrokenPipeError:
            pass
        code = process.wait(timeout=30)
        with process.stderr:
            self.assertOutputLost(code, process.stderr.read().decode())

    def test_reader_gone_before_the_last_screen(self):
        process = start(PROGRAM, restore_signals=False)
        read_screen(process.stdout)
        process.stdout.close()
        _, err = process.communicate(b" bye\r", timeout=30)  # the rest is written in one go at the end
        self.assertOutputLost(process.returncode, err.decode())


class ReplacedExecutable(unittest.TestCase):
    """The picture comes from the image that runs, whatever happens to its file
    while the title screen waits."""

    def test_replaced_or_deleted_while_the_title_waits(self):
        with open(PROGRAM, "rb") as f:
            image = f.read()
        damaged = bytearray(image)
        damaged[damaged.rfind(SIGNATURE)] = ord("v")  # read from the file, it says "this program is damaged!"

        def replace(path):
            with open(path + ".new", "wb") as f:
                f.write(damaged)
            os.chmod(path + ".new", 0o755)
            os.rename(path + ".new", path)  # as a package upgrade puts its new file in place

        for name, change in (("replaced", replace), ("deleted", os.unlink)):
            with self.subTest(name):
                path = os.path.join(scratch_folder(self), "chatterlode")
                shutil.copy(PROGRAM, path)
                process = start(path)
                title = read_screen(process.stdout)
                self.assertEqual(title.row(24), PROMPT.ljust(80))
                change(path)
                out, err = process.communicate(b" hello\rbye\r", timeout=60)
                self.assertEqual(process.returncode, 0, err)
                screens, tail = parse(out.decode("utf-8"))
                self.assertEqual(tail, ["exit 0"])
                self.assertIn(GREETING, [s.row(2)[1:27] for s in screens if s.mode == "graphics"])
                self.assertEqual(screens[-1].row(6), FAREWELL_TWO.ljust(80))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
