#!/usr/bin/env python3
"""The terminal front end end to end: the built program in a real terminal.

Each case starts its own tmux server (a socket of its own, no user config)
with a shell in a pane of a given size, runs the program from that shell,
types with send-keys and reads the pane with capture-pane. Every wait is a
poll for the expected content with a deadline, never a fixed sleep.

usage: tmux_terminal_test.py PROGRAM CASE, or --list for the case names
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from harness import block_signature, poll  # noqa: E402

TITLE_LINE = "    »»» The Chatterlode ][! «««"
WELCOME_LINE = "Welcome to the Chatterlode ][!"
PROMPT_LINE = 'Now press space to start your conversation with Tovik. Tell him "Bye" to quit.'
GREETING = "Hi, I'm Tovik! Let's talk!"
GOODBYE_LINE = "And a nice good bye to you too!"
SHORT_TALK_LINE = "You didn't talk very much in this conversation, did you?"
EMPTY_LINE_REPLY = "Hey, why don't you say something?"
AUTHOR_REPLY = "Vomel is a great guy!"
TOO_SMALL = "needs a terminal of at least 80x24"
LEAVE_HINT = "press Ctrl-C to leave"
SHELL_PROMPT = "ready$ "
WAIT_SECONDS = 15


def count_line(count):
    return f'In the conversation with Tovik you used {count} utterances, including the "Bye".'


class Failure(Exception):
    pass


class Pane:
    """A tmux server of our own with one pane that runs a plain shell."""

    def __init__(self, program, name, columns=80, rows=25, env=None, shell=("sh",)):
        self.program = program
        self.socket = f"chatterlode-{name}-{os.getpid()}"
        self.dir = tempfile.mkdtemp(prefix="chatterlode-terminal-")
        self.rc_file = os.path.join(self.dir, "rc")
        settings = {"TERM": "xterm-256color", "COLORTERM": "truecolor"}
        settings.update(env or {})
        # No display, so the window front end stays out of it; no COLORTERM
        # unless the case sets one.
        command = ["env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "COLORTERM", "-u", "TMUX"]
        command += [f"{key}={value}" for key, value in settings.items() if value is not None]
        command += [f"PS1={SHELL_PROMPT}", "HOME=" + self.dir, *shell]
        self.command = ["new-session", "-d", "-s", "t", "-x", str(columns), "-y", str(rows), *command]

    def open(self):
        self.tmux(*self.command)
        self.tmux("set-option", "-g", "status", "off")
        self.wait_for(lambda: SHELL_PROMPT.strip() in self.text(), "the shell prompt")
        self.shell("ulimit -c 0; cd " + self.dir)

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args], env=self.client_env(),
                                capture_output=True, text=True, timeout=WAIT_SECONDS)
        if result.returncode != 0:
            raise Failure(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def client_env(self):
        return {k: v for k, v in os.environ.items() if k != "TMUX"}

    def control(self):
        """A tmux client of ours in control mode, which runs each command it is given with no process
        started for it: keys sent at the moments the test picks. Ended by close()."""
        return ControlClient(["tmux", "-L", self.socket, "-f", "/dev/null", "-C", "attach-session", "-t", "t"],
                             self.client_env())

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True, timeout=WAIT_SECONDS)
        shutil.rmtree(self.dir, ignore_errors=True)
        # The server leaves its socket file behind.
        socket_dir = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}")
        try:
            os.unlink(os.path.join(socket_dir, self.socket))
        except OSError:
            pass

    # --- keys ---
    def type(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def keys(self, *names):
        self.tmux("send-keys", "-t", "t", *names)

    def shell(self, line):
        self.type(line)
        self.keys("Enter")

    # --- what the pane shows ---
    def lines(self, colours=False):
        args = ["capture-pane", "-p", "-t", "t"] + (["-e"] if colours else [])
        return self.tmux(*args).split("\n")

    def text(self):
        return "\n".join(self.lines())

    def row(self, index):
        rows = self.lines()
        return rows[index] if index < len(rows) else ""

    def flag(self, name):
        return self.tmux("display-message", "-p", "-t", "t", "#{" + name + "}").strip()

    def wait_for(self, predicate, what, seconds=WAIT_SECONDS):
        if not poll(predicate, seconds):
            raise Failure(f"timed out waiting for {what}; the pane shows:\n{self.text()}")

    # --- the program ---
    def start(self, program=None, prologue=""):
        """Runs the program from the pane's shell; gives its pid. The launcher
        prints the exit status as rc=N and also leaves it in the file "rc"."""
        pid_file = os.path.join(self.dir, "pid")
        for leftover in (pid_file, self.rc_file):
            if os.path.exists(leftover):
                os.unlink(leftover)
        # A shell of its own waits for the program: an interactive shell would
        # drop the rest of the line when its child dies of SIGINT.
        launcher = os.path.join(self.dir, "launch.sh")
        with open(launcher, "w") as script:
            script.write(prologue + '\nsh -c \'echo $$ > "$0"; exec "$1"\' "$1" "$2"\n'
                         'status=$?\necho "$status" > "$3"\necho "rc=$status"\n')
        self.shell(f"sh {launcher} {pid_file} {program or self.program} {self.rc_file}")
        self.wait_for(lambda: os.path.exists(pid_file) and open(pid_file).read().strip(), "the program's pid")
        return int(open(pid_file).read())

    def wait_for_exit(self, status):
        self.wait_for(lambda: f"rc={status}" in self.text(), f"the program to end with status {status}")

    def check_restored(self):
        """The terminal is as the shell needs it: normal screen, cursor, settings, colours."""
        expect(self.flag("alternate_on") == "0", "the alternate screen was left")
        expect(self.flag("cursor_flag") == "1", "the cursor is shown")
        # A marker of this check's own: an earlier check's answer may still
        # stand on the normal screen, and must not be taken for this one.
        self.checks = getattr(self, "checks", 0) + 1
        marker = f"marker-42-{self.checks}"
        self.shell("clear; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e isig -e icrnl -e opost"
                   f" | tr '\\n' ' '; echo; echo marker-$((6*7))-{self.checks}")
        self.wait_for(lambda: marker in self.text(), "the shell to answer")
        settings = next(line for line in self.lines() if "icanon" in line or "marker" in line)
        for setting in ("icanon", "echo", "isig", "icrnl", "opost"):
            expect(setting in settings.split(), f"stty shows {setting} after the program: {settings!r}")
        coloured = [line for line in self.lines(colours=True) if marker in line and "echo" not in line]
        expect(coloured and "\x1b[" not in coloured[0], f"colours are reset: {coloured!r}")


class ControlClient:
    def __init__(self, command, env):
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)

    def run(self, command):
        """Runs one command and waits for its end: the %end (or %error) that tmux marks as this
        client's (flags 1), past the notices and the output of the pane between."""
        self.process.stdin.write(command.encode() + b"\n")
        self.process.stdin.flush()
        while True:
            line = self.process.stdout.readline()
            expect(line, f"tmux's control client ended at {command!r}")
            if line.startswith((b"%end ", b"%error ")) and line.split()[-1] == b"1":
                expect(line.startswith(b"%end "), f"tmux: {command!r} failed")
                return

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def expect(condition, what):
    if not condition:
        raise Failure(what)


def words(line, left=9):
    """The text over the picture from terminal column `left` on (where graphics
    column 1 begins at 80x25); the picture's half blocks count as blanks."""
    return line[left:].replace("\u2580", " ")


def picture_layout(columns, rows):
    """The picture's left column, top row, width in cells and height in half
    rows: the largest 4:3 that fits, with cells twice as tall as wide."""
    width = min(columns, 2 * rows * 4 // 3)
    while (3 * width + 2) // 4 > 2 * rows:
        width -= 1
    height = (3 * width + 2) // 4
    return (columns - width) // 2, (rows - (height + 1) // 2) // 2, width, height


def text_position(columns, rows, cell_column, cell_row):
    """Where the text of graphics cell (cell_column, cell_row) begins: the
    terminal row of its band's middle and its left edge's column."""
    left, top, width, height = picture_layout(columns, rows)
    top = (rows - (height + 1) // 2) // 2
    row = ((8 * cell_row + 4) * height // 200) // 2
    return top + row, left + -(-(cell_column * 8 * width) // 320)


def wait_for_title(pane, top=0, left=0):
    def title_shown():
        rows = pane.lines()
        return len(rows) > top + 23 and rows[top + 23][left:].startswith(PROMPT_LINE)

    pane.wait_for(title_shown, "the title screen")
    rows = pane.lines()
    expect(rows[top + 1][left:].rstrip() == TITLE_LINE, f"title line: {rows[top + 1]!r}")
    expect(rows[top + 4][left:].rstrip() == WELCOME_LINE, f"welcome line: {rows[top + 4]!r}")
    expect(rows[top + 5][left:].startswith("Tovik has noticed that you use a(n) "), f"processor line: {rows[top + 5]!r}")
    expect(all(not row[:left].strip() for row in rows), "nothing left of the console")


# --- the cases -------------------------------------------------------------------------


def case_conversation(pane):
    """A whole run at 80x25: title, the conversation with its editing keys, farewell."""
    pane.start()
    wait_for_title(pane)
    expect(pane.flag("alternate_on") == "1", "the program runs on the alternate screen")
    title_colours = pane.lines(colours=True)[1]
    expect("\x1b[38;2;85;85;255m" in title_colours, f"title in light blue, 24-bit: {title_colours!r}")

    # Keys at the notices other than space are swallowed.
    pane.type("q")
    pane.keys("Up", "Enter")
    pane.type(" ")
    pane.wait_for(lambda: words(pane.row(2)).startswith(GREETING), "the greeting over the picture")
    expect(pane.flag("cursor_flag") == "0", "no cursor over the picture")
    expect(not words(pane.row(4), 0).strip(), "the swallowed keys left nothing in the line")

    echo = lambda: words(pane.row(4)).rstrip()
    reply = lambda: words(pane.row(3)).rstrip()

    # Cursor and function keys are extended keys, which the line input
    # ignores: none may turn into an Esc (which clears) or into characters.
    pane.type("abc")
    pane.keys("Left", "Home", "End", "F1", "F5", "F12", "DC", "PPage", "C-c")
    pane.type("d")
    pane.wait_for(lambda: echo() == "abcd", "abcd in the echo")
    pane.keys("BSpace", "BSpace")
    pane.wait_for(lambda: echo() == "ab", "Backspace to remove")
    pane.keys("Escape")
    pane.wait_for(lambda: echo() == "", "Esc to clear the line")
    # Polish letters reach the program as CP852; what CP852 lacks is dropped.
    pane.type("Zażółć gęślą jaźń €日🙂!")
    pane.wait_for(lambda: echo() == "Zażółć gęślą jaźń !", "the Polish letters in the echo")
    pane.keys("Enter")                                                       # line 1
    pane.wait_for(lambda: reply() and "Zaż" not in echo(), "a reply")

    pane.keys("Enter")                                                       # line 2: empty
    pane.wait_for(lambda: reply() == EMPTY_LINE_REPLY, "the empty line's reply")
    pane.type("Vomelius Sówtek")                                             # line 3
    pane.keys("Enter")
    pane.wait_for(lambda: reply() == AUTHOR_REPLY, "the reply to the name with ó")
    expect(words(pane.row(2)).startswith(GREETING), "the greeting stays")

    # Line 4 typed ahead: its keys and Enter in one write, taken with no wait
    # between them; the scrollback must still hold the line.
    pane.type("bYe\r")                                                       # line 4
    pane.wait_for_exit(0)
    text = pane.text()
    expect(GOODBYE_LINE in text, "the farewell screen stays on the terminal")
    expect(count_line(4) in text, f"the count of 4 lines:\n{text}")
    # Above the farewell, in the scrollback: the conversation, a line each.
    history = pane.tmux("capture-pane", "-p", "-t", "t", "-S", "-").split("\n")
    expected = [GREETING, "Zażółć gęślą jaźń !", None, EMPTY_LINE_REPLY, "Vomelius Sówtek", AUTHOR_REPLY, "bYe",
                GOODBYE_LINE]
    at = -1
    for line in expected:
        if line is None:  # the reply to the first line, whichever it was
            at += 1
            continue
        found = next((i for i in range(at + 1, len(history)) if history[i].strip() == line), None)
        expect(found is not None, f"{line!r} after line {at} of the scrollback:\n" + "\n".join(history))
        at = found
    pane.check_restored()


def case_larger_pane(pane):
    """160x50, 256 colours: the console centred, the picture scaled up at 4:3."""
    pane.start()
    wait_for_title(pane, top=12, left=40)
    title_colours = pane.lines(colours=True)[13]
    expect("\x1b[38;5;63m" in title_colours, f"title in light blue of the 256: {title_colours!r}")
    pane.type(" ")
    # The picture fills the height at 4:3: about 3.3 columns and 2 rows a graphics cell.
    greeting_row, left = text_position(160, 50, 1, 2)
    echo_row, _ = text_position(160, 50, 1, 4)
    pane.wait_for(lambda: words(pane.row(greeting_row), left).startswith(GREETING), "the greeting at the scaled cells")
    pane.type("bye")
    pane.wait_for(lambda: words(pane.row(echo_row), left).rstrip() == "bye", "the echo at the scaled cells")
    pane.keys("Enter")
    pane.wait_for_exit(0)
    expect(SHORT_TALK_LINE in pane.text(), "the farewell for a single line")
    pane.check_restored()


def case_colour_depths(pane):
    """The title line's light blue as the terminal says it can show it."""
    table = [
        ({"TERM": "xterm-256color", "COLORTERM": "truecolor"}, "\x1b[38;2;85;85;255m"),
        ({"TERM": "xterm", "COLORTERM": "24bit"}, "\x1b[38;2;85;85;255m"),
        ({"TERM": "screen-256color"}, "\x1b[38;5;63m"),
        ({"TERM": "xterm"}, "\x1b[94m"),
    ]
    for env, expected in table:
        settings = " ".join(f"{key}={value}" for key, value in env.items())
        pane.shell(f"export COLORTERM=; unset COLORTERM; export {settings}")
        pane.start()
        wait_for_title(pane)
        line = pane.lines(colours=True)[1]
        expect(expected in line, f"{settings}: title line {line!r} lacks {expected!r}")
        pane.type(" ")
        pane.wait_for(lambda: GREETING[:3] in words(pane.row(2)), f"{settings}: the greeting")
        pane.type("bye")
        pane.keys("Enter")
        pane.wait_for_exit(0)
        pane.shell("clear")
        pane.wait_for(lambda: "rc=0" not in pane.text(), "the cleared pane")


def too_small_shown(pane):
    text = " ".join(pane.text().split())
    return TOO_SMALL in text and LEAVE_HINT in text


def case_too_small(pane):
    """A pane below 80x24 gets the message; resized, the screen is drawn again; Ctrl-C leaves at once."""
    pane.start()
    pane.wait_for(lambda: too_small_shown(pane), "the too-small message")
    expect("this one is 70x20" in " ".join(pane.text().split()), "the message names the size")
    pane.tmux("resize-window", "-t", "t", "-x", "80", "-y", "25")
    wait_for_title(pane)
    pane.tmux("resize-window", "-t", "t", "-x", "79", "-y", "24")
    pane.wait_for(lambda: too_small_shown(pane), "the message again")
    pane.tmux("resize-window", "-t", "t", "-x", "100", "-y", "31")
    wait_for_title(pane, top=3, left=10)
    pane.type(" ")
    greeting_at = text_position(100, 31, 1, 2)
    pane.wait_for(lambda: words(pane.row(greeting_at[0]), greeting_at[1]).startswith(GREETING),
                  "the greeting after the resizes")
    pane.tmux("resize-window", "-t", "t", "-x", "60", "-y", "20")
    pane.wait_for(lambda: too_small_shown(pane), "the message in the graphics mode")
    pane.type("q")  # typed blind: dropped
    pane.tmux("resize-window", "-t", "t", "-x", "80", "-y", "25")
    pane.wait_for(lambda: words(pane.row(2)).startswith(GREETING), "the greeting at 80x25 again")
    expect(not words(pane.row(4)).strip(), "the key typed while too small was dropped")
    pane.type("bye")
    pane.keys("Enter")
    pane.wait_for_exit(0)
    pane.check_restored()

    # The key that leaves, at once, from a run that never had room.
    pane.shell("clear")
    pane.tmux("resize-window", "-t", "t", "-x", "50", "-y", "12")
    pane.start()
    pane.wait_for(lambda: too_small_shown(pane), "the message at 50x12")
    pane.keys("C-c")
    pane.wait_for_exit(0)
    pane.check_restored()


def case_size_80x24(pane):
    """80x24 runs: the console through a 24-row view that keeps the cursor's row, the picture scaled to fit."""
    pane.start()
    wait_for_title(pane, top=-1)  # the view holds console rows 2-25: the cursor stands on the last
    pane.type(" ")
    greeting_row, left = text_position(80, 24, 1, 2)
    echo_row, _ = text_position(80, 24, 1, 4)
    reply_row, _ = text_position(80, 24, 1, 3)
    pane.wait_for(lambda: words(pane.row(greeting_row), left).startswith(GREETING), "the greeting at 80x24")
    pane.type("hello")
    pane.wait_for(lambda: words(pane.row(echo_row), left).rstrip() == "hello", "the echo at 80x24")
    pane.keys("Enter")
    pane.wait_for(lambda: words(pane.row(reply_row), left).strip() and not words(pane.row(echo_row), left).strip(),
                  "the reply at 80x24")
    pane.type("bye")
    pane.keys("Enter")
    pane.wait_for_exit(0)
    expect(count_line(2) in pane.text(), "the farewell stays")
    pane.check_restored()


def band_rows(columns, rows, cell_row):
    """The terminal rows whose middle lies in graphics row `cell_row`."""
    _, top, _, height = picture_layout(columns, rows)
    return [top + r for r in range((height + 1) // 2) if (2 * r + 1) * 200 // height // 8 == cell_row]


def case_packed_text(pane):
    """Text over the picture reads as words at any size: one column a character, from the cell's left edge."""
    pane.start()
    wait_for_title(pane, top=2, left=10)
    pane.type(" ")
    for columns, rows in ((100, 30), (200, 60)):
        pane.tmux("resize-window", "-t", "t", "-x", str(columns), "-y", str(rows))
        row, left = text_position(columns, rows, 1, 2)
        pane.wait_for(lambda: words(pane.row(row), left).startswith(GREETING), f"the greeting at {columns}x{rows}")
        for other in band_rows(columns, rows, 2):
            under = pane.row(other)[left:left + len(GREETING)]
            expect(other == row or not under.strip(), f"{columns}x{rows}: row {other} of the band shows {under!r}")
    pane.type("well said")
    row, left = text_position(200, 60, 1, 4)
    pane.wait_for(lambda: words(pane.row(row), left).rstrip() == "well said", "the echo at 200x60")
    pane.keys("Enter")
    pane.type("bye")
    pane.keys("Enter")
    pane.wait_for_exit(0)


def case_split_escape(pane):
    """A cursor key whose bytes come 30 ms apart is one key; Alt with a letter is ignored; Esc alone clears."""
    pane.start()
    wait_for_title(pane)
    pane.type(" ab")
    pane.wait_for(lambda: words(pane.row(4)).rstrip() == "ab", "ab in the echo")
    # Left, Up (SS3) and F5, their bytes 30 ms apart, and Up's 60 ms: more
    # than a wait of 50 ms would hold together, less than the program's 100.
    # Each gap is timed from before the one byte's send to after the next's
    # end; where a loaded machine stretched one past 80 ms, the keys tell
    # nothing, and the line is cleared and they go again.
    client = pane.control()
    try:
        for attempt in range(10):
            if attempt:  # Esc once a key is there to clear, so that it is seen to be taken
                pane.type("x")
                pane.wait_for(lambda: words(pane.row(4)).rstrip().endswith("x"), "x in the echo")
                pane.keys("Escape")
                pane.wait_for(lambda: words(pane.row(4)).rstrip() == "", "the line cleared")
                pane.type("ab")
                pane.wait_for(lambda: words(pane.row(4)).rstrip() == "ab", "ab in the echo")
            longest = 0
            for sequence, gap in (("1b 5b 44", 0.03), ("1b 4f 41", 0.06), ("1b 5b 31 35 7e", 0.03)):
                sent = None
                for byte in sequence.split():
                    before = time.monotonic()
                    client.run(f"send-keys -t t -H {byte}")
                    if sent is not None:
                        longest = max(longest, time.monotonic() - sent)
                    sent = before
                    time.sleep(gap)
            if longest < 0.08:
                break
        expect(longest < 0.08, f"no attempt sent the bytes in time: a gap of {1000 * longest:.0f} ms")
    finally:
        client.close()
    pane.keys("M-x", "M-7")
    pane.type("c")
    pane.wait_for(lambda: words(pane.row(4)).rstrip() == "abc", "abc in the echo, nothing else")
    pane.keys("Escape")
    pane.wait_for(lambda: words(pane.row(4)).rstrip() == "", "Esc alone to clear the line")
    pane.type("bye")
    pane.keys("Enter")
    pane.wait_for_exit(0)
    pane.check_restored()


def case_keyboard_only(pane):
    """Output to a file, keyboard on the terminal: raw keys (Enter 13, Backspace), and the terminal given back."""
    log = os.path.join(pane.dir, "log.txt")
    pane.shell(f"env -u DISPLAY -u WAYLAND_DISPLAY {pane.program} > {log}; echo rc=$?")
    pane.wait_for(lambda: os.path.exists(log) and "== text" in open(log).read(), "the title in the log")
    pane.type(" byx")
    pane.keys("BSpace")
    pane.type("e")
    pane.keys("Enter")
    pane.wait_for_exit(0)
    transcript = open(log).read()
    expect(transcript.rstrip().endswith("exit 0"), f"the log ends with exit 0: {transcript[-200:]!r}")
    expect(SHORT_TALK_LINE in transcript, "the farewell for the one line")
    pane.check_restored()


def case_pipe_keeps_its_lines(program):
    """`chatterlode | head -3` on a terminal: the keyboard alone leaves the output's processing alone, so
    head's three lines each start at column 1, and so does the program's note that its reader went; the
    terminal is given back."""
    run = PtyProgram(["sh", "-c", f"{program} | head -3"], controlling=True)
    try:
        status = run.wait()
        expect(status == 0, f"exit status {status}")
        received = bytes(run.received)
        lines = received.split(b"\r\n")
        expect(len(lines) == 5 and lines[-1] == b"" and b"\n" not in received.replace(b"\r\n", b""),
               f"four lines, each ended by CR LF: {received[:400]!r}")
        expect(lines[0].startswith(b"== text 80x25") and lines[3].startswith(b"chatterlode: the screens cannot"),
               f"head's lines, then the note: {lines[0]!r}, {lines[3]!r}")
        expect(run.settings_cooked(), "the settings given back")
    finally:
        run.close()


def shell_children(pane):
    shell = pane.flag("pane_pid")
    with open(f"/proc/{shell}/task/{shell}/children") as children:
        return children.read().split()


def job_pid(pane, what):
    """The pid of the interactive shell's one child, once the shell has forked
    it; a shell that has no child yet is waited for, and only another count
    once there is one is a failure."""
    pane.wait_for(lambda: shell_children(pane), what)
    children = shell_children(pane)
    expect(len(children) == 1, f"{what}: one job, not {children}")
    return int(children[0])


def state(pid):
    """The process's state letter (R, S, T, Z...), or None once it is reaped."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def switches(pid):
    """How often the process has been switched off its processor."""
    with open(f"/proc/{pid}/status") as status:
        return sum(int(value) for name, value in (line.split(":", 1) for line in status) if name.endswith("ctxt_switches"))


def gone(pid):
    return state(pid) in ("Z", None)


def case_kill_stopped(pane):
    """In an interactive shell: a stopped or background run ends on `kill %1` and leaves the terminal to the shell."""
    run = f"env -u DISPLAY -u WAYLAND_DISPLAY {pane.program}"
    # Started in the background: it stops without touching the terminal.
    pane.shell(f"{run} &")
    pid = job_pid(pane, "the background job")
    pane.wait_for(lambda: state(pid) == "T", "the background run to stop")
    expect(pane.flag("alternate_on") == "0", "a background run leaves the screen alone")
    pane.shell("kill %1")
    pane.wait_for(lambda: gone(pid), "the background run to end")
    pane.shell("wait; clear")

    # How the run was sent away (stopped, or started with &), then what the
    # shell does with it; fg of a job that runs sends no SIGCONT.
    for start, then in (("stop", ("kill",)), ("stop", ("bg", "kill")), ("stop", ("fg",)), ("stop", ("bg", "fg")),
                        ("&", ("fg",))):
        pane.shell(run + (" &" if start == "&" else ""))
        pid = job_pid(pane, "the job")
        if start == "stop":
            wait_for_title(pane)
            os.kill(pid, signal.SIGTSTP)
        pane.wait_for(lambda: state(pid) == "T" and pane.flag("alternate_on") == "0", "the shell's job stopped")
        for step in then:
            if step == "bg":
                before = switches(pid)
                pane.shell("bg")
                # It ran (was switched in and out again) and stopped once more.
                pane.wait_for(lambda: state(pid) == "T" and switches(pid) > before, "the job to run and stop again")
                expect(pane.flag("alternate_on") == "0", "continued in the background, it leaves the screen alone")
            if step == "fg":
                pane.shell("fg")
                pane.wait_for(lambda: pane.flag("alternate_on") == "1", "the alternate screen in the foreground again")
                wait_for_title(pane)
                pane.type(" bye")
                pane.keys("Enter")
                pane.wait_for(lambda: gone(pid), "the run to end after fg and bye")
            if step == "kill":
                pane.shell("kill %1")
                pane.wait_for(lambda: gone(pid), f"the {start}, {then} run to end on kill %1")
        pane.shell("wait")
        pane.check_restored()
        pane.shell("clear")


def case_ctrl_c_during_restore(program):
    """Ctrl-C hammered right after "bye", and under a storm of stops and continues: never the end of the run."""
    for attempt in range(10):
        run = PtyProgram(program, controlling=True)
        try:
            run.to_picture()
            if attempt == 0:
                # The storm: stopped and continued again and again while Ctrl-C is typed.
                for _ in range(100):
                    os.kill(run.child.pid, signal.SIGTSTP)
                    run.pump(0.001, b"\x03")
                    os.kill(run.child.pid, signal.SIGCONT)
                    run.pump(0.001, b"\x03")
                # A stop that came in after its continue is continued now.
                time.sleep(0.2)
                os.kill(run.child.pid, signal.SIGCONT)
                expect(run.child.poll() is None, f"the storm ended the run: {run.child.returncode}")
                run.read_until(lambda data: not run.settings_cooked(), "raw mode again", quiet_seconds=0.3)
            run.write(b"\x01bye\r" + b"\x03" * 200)
            status = run.wait()
            expect(status == 0, f"attempt {attempt}: exit status {status}")
            tail = bytes(run.received[-2000:])
            expect(b"\x1b[?1049l" in tail and b"\x1b[?25h" in tail, f"attempt {attempt}: the leave sequence: {tail[-200:]!r}")
            expect(run.settings_cooked(), f"attempt {attempt}: the settings given back")
        finally:
            run.close()


LEAVING_DEADLINE_SECONDS = 5


def case_stalled_reader(program):
    """A terminal that takes nothing more from the farewell on: the run ends by the leaving deadline with
    74, the settings given back, and one line on standard error."""
    import termios

    with tempfile.TemporaryFile() as errors:
        run = PtyProgram(program, controlling=True, stderr=errors)
        line = os.open(run.tty, os.O_RDWR | os.O_NOCTTY)
        try:
            run.to_picture()
            run.write(b"hello\r")
            run.read_until(lambda data: run.input_taken(), "the line taken", quiet_seconds=0.3)
            # The reader stops reading, and the line is held so that the pty's buffer does not take the
            # farewell in its place.
            termios.tcflow(line, termios.TCOOFF)
            run.write(b"bye\r")
            start = time.monotonic()
            try:
                status = run.child.wait(timeout=LEAVING_DEADLINE_SECONDS + 3)
            except subprocess.TimeoutExpired:
                raise Failure("the run hangs on a terminal that takes no more")
            elapsed = time.monotonic() - start
            expect(status == 74, f"exit status {status}")
            expect(LEAVING_DEADLINE_SECONDS - 0.5 < elapsed < LEAVING_DEADLINE_SECONDS + 2,
                   f"ended after {elapsed:.1f} s")
            after = termios.tcgetattr(line)
            expect(after == run.settings_before, f"settings {after!r}, before {run.settings_before!r}")
            errors.seek(0)
            note = errors.read().decode()
            expect(note.count("\n") == 1 and "took no more output" in note, f"standard error: {note!r}")
        finally:
            termios.tcflow(line, termios.TCOON)
            os.close(line)
            run.close()


def case_slow_reader(program):
    """A terminal that takes the last writes slowly but steadily (20 KB/s, as a slow link), for longer
    than the leaving deadline: all of the scrollback and the farewell reach it, the run ends with 0."""
    import select

    with tempfile.TemporaryFile() as errors:
        run = PtyProgram(program, stderr=errors)
        try:
            run.to_picture()
            lines = 3000
            run.write(b"".join(b"line number %05d of the paste\r" % i for i in range(lines)))
            run.read_until(lambda data: run.input_taken(), "the lines taken", quiet_seconds=1.0)
            run.received.clear()
            os.write(run.master, b"bye\r")
            start = time.monotonic()
            while run.child.poll() is None and time.monotonic() - start < 4 * LEAVING_DEADLINE_SECONDS:
                if select.select([run.master], [], [], 0.1)[0]:
                    run.received.extend(os.read(run.master, 2048))
                time.sleep(0.1)
            elapsed = time.monotonic() - start
            run.drain()
            data = bytes(run.received)
            errors.seek(0)
            expect(run.child.poll() == 0, f"exit status {run.child.poll()} after {elapsed:.1f} s, "
                                          f"{len(data)} bytes; standard error: {errors.read()!r}")
            expect(elapsed > LEAVING_DEADLINE_SECONDS, f"the leaving took {elapsed:.1f} s: too little to tell")
            expect(b"line number 00000" in data and count_line(lines + 1).encode() in data,
                   "the scrollback from its first line and the farewell with its count")
        finally:
            run.close()


def case_signals(pane):
    """Killed by a signal, on the title screen or over the picture, the program gives the terminal back."""
    table = [("TERM", 143, False), ("HUP", 129, True), ("INT", 130, True), ("QUIT", 131, False)]
    for name, status, in_graphics in table:
        pid = pane.start()
        wait_for_title(pane)
        if in_graphics:
            pane.type(" x")
            pane.wait_for(lambda: words(pane.row(4)).startswith("x"), "the echo")
        os.kill(pid, getattr(signal, "SIG" + name))
        pane.wait_for_exit(status)
        pane.check_restored()


def case_fatal_message(pane):
    """A fatal message ends the run with code 0 and leaves the message and a usable terminal."""
    copy = os.path.join(pane.dir, "chatterlode-copy")
    shutil.copy(pane.program, copy)
    with open(copy, "r+b") as f:  # a copy whose picture has lost its signature
        data = f.read()
        signature = block_signature()
        f.seek(data.rindex(signature) + len(signature) - 1)
        f.write(b"?")
    pane.start(copy)
    wait_for_title(pane)
    pane.type(" ")
    pane.wait_for_exit(0)
    expect("Tovik says this program is damaged!" in pane.text(), "the message stays")
    pane.check_restored()


def stty_of(tty):
    result = subprocess.run(["stty", "-a", "-F", tty], capture_output=True, text=True, timeout=WAIT_SECONDS)
    return result.stdout.replace(";", " ").split()


def case_stop_and_continue(pane):
    """Stopped from outside, the program gives the terminal back; continued, it takes it again."""
    tty = pane.flag("pane_tty")
    pid = pane.start()
    wait_for_title(pane)
    expect("-icanon" in stty_of(tty), "raw mode while running")
    os.kill(pid, signal.SIGTSTP)
    pane.wait_for(lambda: pane.flag("alternate_on") == "0", "the normal screen while stopped")
    expect("icanon" in stty_of(tty) and "echo" in stty_of(tty), f"settings while stopped: {stty_of(tty)}")
    expect(pane.flag("cursor_flag") == "1", "the cursor while stopped")
    os.kill(pid, signal.SIGCONT)
    pane.wait_for(lambda: pane.flag("alternate_on") == "1", "the alternate screen again")
    wait_for_title(pane)
    expect("-icanon" in stty_of(tty), "raw mode again")
    # SIGSTOP cannot be caught; whatever was done to the terminal meanwhile
    # is undone on continuing.
    os.kill(pid, signal.SIGSTOP)
    subprocess.run(["stty", "-F", tty, "sane"], check=True)
    os.kill(pid, signal.SIGCONT)
    pane.wait_for(lambda: "-icanon" in stty_of(tty), "raw mode after SIGSTOP and SIGCONT")
    wait_for_title(pane)
    pane.type(" bye")
    pane.keys("Enter")
    pane.wait_for_exit(0)
    pane.check_restored()


def case_hangup_ignored(pane):
    """With SIGHUP ignored, a terminal that goes away is the end of input: exit code 1, no hang."""
    pid = pane.start(prologue="trap '' HUP")
    wait_for_title(pane)
    pane.type(" hello")
    pane.wait_for(lambda: words(pane.row(4)).startswith("hello"), "the echo")
    pane.tmux("kill-session", "-t", "t")  # the terminal hangs up
    # The pane is gone, and with it what it showed: the launcher's file alone tells the end.
    status = poll(lambda: os.path.exists(pane.rc_file) and open(pane.rc_file).read().strip(), WAIT_SECONDS)
    expect(status, "the program ended after the hangup")
    expect(status == "1", f"exit code after the input ended: {status}")
    expect(not os.path.exists(f"/proc/{pid}"), "the program is gone")


class PtyProgram:
    """The program on a pty of the test's own, to see and time the bytes it
    writes; the output is drained while input is written, so neither side blocks."""

    def __init__(self, program, columns=80, rows=25, controlling=False, settings=None, cell_pixels=(0, 0),
                 stderr=None, nonblocking=False):
        import fcntl
        import pty
        import struct
        import termios

        self.master, slave = pty.openpty()
        self.tty = os.ttyname(slave)
        self.settings_before = termios.tcgetattr(slave)
        if nonblocking:  # the terminal's description non-blocking, as a program that shared it may leave it
            os.set_blocking(slave, False)
        fcntl.ioctl(slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", rows, columns, columns * cell_pixels[0], rows * cell_pixels[1]))
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "COLORTERM")}
        env["TERM"] = "xterm-256color"
        for name, value in (settings or {}).items():  # None: unset
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        def take_terminal():  # a session of its own, with the pty as its controlling terminal
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.child = subprocess.Popen(program if isinstance(program, list) else [program], stdin=slave, stdout=slave,
                                      stderr=slave if stderr is None else stderr, env=env,
                                      start_new_session=not controlling,
                                      preexec_fn=take_terminal if controlling else None)
        os.close(slave)
        os.set_blocking(self.master, False)
        self.received = bytearray()
        self.closed = False  # every holder of the pty's other side has closed it, and all it wrote is read

    def pump(self, seconds, pending=b""):
        """Reads output for up to `seconds`, writing `pending` as the pty takes it; gives what is left of it."""
        import select

        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, writable, _ = select.select([self.master], [self.master] if pending else [], [], 0.05)
            try:
                if ready:
                    self.received.extend(os.read(self.master, 1 << 16))
                if writable:
                    pending = pending[os.write(self.master, pending[:4096]):]
            except BlockingIOError:
                pass
            except OSError:  # the program has ended and the pty is gone
                self.closed = True
                break
            if not ready and not pending:
                break
        return pending

    def input_taken(self):
        """Whether the program has read all that was typed."""
        import fcntl
        import struct
        import termios
        tty = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return struct.unpack("i", fcntl.ioctl(tty, termios.FIONREAD, b"\0" * 4))[0] == 0
        finally:
            os.close(tty)

    def settings_cooked(self):
        import termios
        lflag = termios.tcgetattr(self.master)[3]
        return all(lflag & flag for flag in (termios.ICANON, termios.ECHO, termios.ISIG))

    def write(self, data):
        deadline = time.monotonic() + WAIT_SECONDS
        while data and time.monotonic() < deadline:
            data = self.pump(0.1, data)
        expect(not data, "the program takes its input")

    def read_until(self, predicate, what, quiet_seconds=0.0):
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            if predicate(bytes(self.received)):
                # and then until nothing more has come for `quiet_seconds` (a busy
                # machine may still be sending the frame), within the same deadline
                quiet_since, size = time.monotonic(), len(self.received)
                while time.monotonic() - quiet_since < quiet_seconds and time.monotonic() < deadline:
                    self.pump(0.05)
                    if len(self.received) != size:
                        quiet_since, size = time.monotonic(), len(self.received)
                return
            self.pump(0.05)
        raise Failure(f"timed out waiting for {what}: {bytes(self.received)[-400:]!r}")

    def to_picture(self, quiet_seconds=0.0):
        """From the title screen, Space, to the greeting over the picture."""
        self.read_until(lambda data: PROMPT_LINE.encode() in data, "the title screen")
        self.write(b" ")
        self.read_until(lambda data: b"Tovik!" in data, "the greeting", quiet_seconds=quiet_seconds)

    def wait(self, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while self.child.poll() is None and time.monotonic() < deadline:
            self.pump(0.05)
        expect(self.child.poll() is not None, "the program ends")
        self.drain()
        return self.child.returncode

    def drain(self, seconds=5):
        """What the program wrote last and the test has not read yet: read until the pty says that its
        other side is closed, since a loaded machine may hand over the last bytes well after the end."""
        def all_read():
            self.pump(0.1)
            return self.closed

        poll(all_read, seconds, 0)

    def close(self):
        if self.child.poll() is None:
            self.child.kill()
            self.child.wait()
        os.close(self.master)


def case_redraws_changed_rows(program):
    """A key typed over the picture sends its cell alone: a move and its colour first, then the character only."""
    run = PtyProgram(program)
    try:
        run.to_picture(0.3)
        sent = []
        for key in (b"x", b"y", b"z"):
            del run.received[:]
            run.write(key)
            run.read_until(lambda data: key in data, "the echo", quiet_seconds=0.3)
            sent.append(bytes(run.received))
        # The first: a move, the colours, the character and the blanks about
        # its cell; the next ones follow on with no move and no colour.
        expect(len(sent[0]) < 48 and sent[0].count(b"\x1b[") <= 3, f"bytes for the first key: {sent[0]!r}")
        for key, data in zip((b"y", b"z"), sent[1:]):
            expect(key in data and b"\x1b" not in data and len(data) <= 8, f"bytes for the next key: {data!r}")
        run.write(b"\rbye\r")
        expect(run.wait() == 0, "the program ends with 0")
    finally:
        run.close()


def terminfo_without_cursor_addressing(folder, name):
    """A compiled terminfo entry `name` in `folder` (a TERMINFO of the test's own) with no `cup`: the legacy
    format's header, the names, and eleven string offsets, all absent."""
    import struct
    names = name.encode() + b"|a terminal that prints\0"
    entry = struct.pack("<6h", 0o432, len(names), 0, 0, 11, 0) + names + (b"\0" if len(names) % 2 else b"")
    entry += struct.pack("<11h", *([-1] * 11))
    os.makedirs(os.path.join(folder, name[0]), exist_ok=True)
    with open(os.path.join(folder, name[0], name), "wb") as f:
        f.write(entry)


def case_line_mode(program):
    """A terminal that cannot address the cursor (TERM dumb, unset, or an entry without `cup`) gets lines:
    a whole conversation with not one escape byte, each reply after its "> " line, and the count right;
    with the terminal's echo off, as in Emacs' shell, the same lines less the typed ones."""
    import termios

    folder = tempfile.mkdtemp(prefix="chatterlode-terminfo-")
    try:
        terminfo_without_cursor_addressing(folder, "printer")
        table = [("TERM=dumb", {"TERM": "dumb"}, True), ("TERM unset", {"TERM": None}, True),
                 ("no cup", {"TERM": "printer", "TERMINFO": folder}, True),
                 ("echo off", {"TERM": "dumb"}, False)]
        for what, settings, echo in table:
            run = PtyProgram(program, controlling=True, settings=settings)
            try:
                if not echo:
                    attributes = termios.tcgetattr(run.master)
                    attributes[3] &= ~termios.ECHO
                    termios.tcsetattr(run.master, termios.TCSANOW, attributes)
                run.read_until(lambda data: PROMPT_LINE.encode() + b"\r\n" in data, f"{what}: the title's texts")
                run.write(b" \n")
                typed = [b"hello there", b"", "Vomelius Sówtek".encode(), b"bye"]
                for count, line in enumerate(typed, 1):
                    run.read_until(lambda data: data.count(b"> ") == count, f"{what}: prompt {count}")
                    run.write(line + b"\n")
                status = run.wait()
                expect(status == 0, f"{what}: exit status {status}")
                text = bytes(run.received)
                expect(b"\x1b" not in text, f"{what}: an escape byte in {text[:300]!r}")
                lines = text.decode().split("\r\n")
                expect(lines.count(TITLE_LINE.strip()) == 2, f"{what}: the title's heading on both screens")
                expect(lines.count(GREETING) == 1, f"{what}: the greeting once: {lines}")
                expect(count_line(4) in lines and GOODBYE_LINE in lines, f"{what}: the farewell and its count")
                if echo:
                    expect(all(line in lines for line in ("> hello there", "> ", EMPTY_LINE_REPLY, "> Vomelius Sówtek",
                                                          AUTHOR_REPLY, "> bye")),
                           f"{what}: the typed lines and their replies: {lines}")
                else:
                    expect(all(line in lines for line in ("> " + EMPTY_LINE_REPLY, "> " + AUTHOR_REPLY)),
                           f"{what}: the replies after the prompts: {lines}")
            finally:
                run.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


EMACS_SHELL_DRIVER = r"""
;;; -*- lexical-binding: t -*-
(require 'cl-lib)
(require 'shell)
;; M-x shell with /bin/sh, the program started from its prompt, and lines
;; typed as a user types them: each once the program's "> " for it is there.
(let* ((raw "")
       (explicit-shell-file-name "/bin/sh")
       (buffer (shell "*chatterlode*"))
       (process (get-buffer-process buffer)))
  (with-current-buffer buffer
    (add-hook 'comint-preoutput-filter-functions (lambda (s) (setq raw (concat raw s)) s) nil t))
  (cl-flet ((wait-for (text count)
              (let ((deadline (+ (float-time) 15)))
                (while (and (< (float-time) deadline) (< (length (split-string raw (regexp-quote text))) (1+ count)))
                  (accept-process-output process 0.1))))
            (type (line)
              (with-current-buffer buffer
                (goto-char (point-max))
                (insert line)
                (comint-send-input))))
    (wait-for "ready$ " 1)
    (type (concat "exec env -u DISPLAY -u WAYLAND_DISPLAY " (getenv "CHATTERLODE_PROGRAM")))
    (wait-for "Tell him" 1)
    (type "")
    (let ((count 0))
      (dolist (line '("hello there" "" "bye"))
        (setq count (1+ count))
        (wait-for "> " count)
        (type line)))
    ;; Until it has ended and what it wrote last is read: Emacs may see the
    ;; end before it has read the farewell.
    (let ((deadline (+ (float-time) 15)))
      (while (and (< (float-time) deadline)
                  (or (process-live-p process) (accept-process-output process 0.1)))
        (accept-process-output process 0.1)))
    (with-temp-file (getenv "CHATTERLODE_RAW") (insert raw))
    (with-temp-file (getenv "CHATTERLODE_BUFFER") (insert (with-current-buffer buffer (buffer-string))))
    (princ (format "%s %s\n" (process-status process) (process-exit-status process)))))
"""


def case_emacs_shell(program):
    """Debian's Emacs in batch mode, the program run from its M-x shell (TERM=dumb, the terminal's echo off):
    a whole conversation in lines, not one escape byte, the count right."""
    if not shutil.which("emacs"):
        print("skipped: emacs is not installed (tools/install_deps.sh test installs emacs-nox)")
        return
    folder = tempfile.mkdtemp(prefix="chatterlode-emacs-")
    try:
        driver = os.path.join(folder, "drive.el")
        with open(driver, "w") as f:
            f.write(EMACS_SHELL_DRIVER)
        env = dict(os.environ, HOME=folder, PS1=SHELL_PROMPT, CHATTERLODE_PROGRAM=program, CHATTERLODE_RAW=os.path.join(folder, "raw"),
                   CHATTERLODE_BUFFER=os.path.join(folder, "buffer"))
        result = subprocess.run(["emacs", "-Q", "--batch", "-l", driver], env=env, cwd=folder, capture_output=True,
                                text=True, timeout=90)
        expect(result.stdout.strip() == "exit 0", f"the program's end in Emacs: {result.stdout!r} {result.stderr[-300:]!r}")
        with open(env["CHATTERLODE_RAW"], "rb") as f:
            raw = f.read()
        with open(env["CHATTERLODE_BUFFER"], encoding="utf-8") as f:
            lines = f.read().split("\n")
        expect(b"\x1b" not in raw, f"an escape byte in what the program wrote: {raw[:300]!r}")
        expect(lines.count(GREETING) == 1 and "> hello there" in lines and "> " + EMPTY_LINE_REPLY not in lines,
               f"the conversation in lines: {lines}")
        expect(count_line(3) in lines and GOODBYE_LINE in lines, f"the farewell and its count: {lines}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def case_random_input(program):
    """Any bytes at all from the terminal: no crash, no hang, and every Enter counted."""
    import random

    stream = random.Random(852).randbytes(100_000)
    # Each CR or LF byte is an Enter, and so is the keypad's ESC O M; whatever
    # sequence is pending, a control byte ends it and counts.
    enters = stream.count(b"\r") + stream.count(b"\n") + stream.count(b"\x1bOM")
    run = PtyProgram(program)
    try:
        run.to_picture()
        run.write(stream)
        run.write(b"\x01bye\r")  # Ctrl-A: whatever the line holds, it is cleared
        status = run.wait()
        expect(status == 0, f"exit status {status}")
        transcript = bytes(run.received[-4000:]).decode("utf-8", "replace")
        expect(count_line(enters + 1) in transcript, f"the count of {enters + 1} lines in {transcript[-600:]!r}")
    finally:
        run.close()


def case_idle(pane):
    """Waiting for a key, the program sleeps: no busy loop."""
    pid = pane.start()
    wait_for_title(pane)
    pane.type(" ")
    pane.wait_for(lambda: words(pane.row(2)).startswith(GREETING), "the greeting")

    def cpu_ticks_and_state():
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12]), fields[0]

    # Let it finish drawing the picture first, however loaded the machine is.
    pane.wait_for(lambda: all(cpu_ticks_and_state()[1] == "S" for _ in range(3)), "the program to sleep")
    before, _ = cpu_ticks_and_state()
    states = []
    for _ in range(20):
        states.append(cpu_ticks_and_state()[1])
        time.sleep(0.1)
    after, _ = cpu_ticks_and_state()
    # A busy wait would use about 200 ticks in these 2 seconds.
    expect(set(states) == {"S"} and after - before <= 5,
           f"idle: states {''.join(states)}, {after - before} CPU ticks in 2 s")
    pane.type("bye")
    pane.keys("Enter")
    pane.wait_for_exit(0)


CASES = {
    "conversation": (case_conversation, 80, 25, {}),
    "larger_pane": (case_larger_pane, 160, 50, {"TERM": "tmux-256color", "COLORTERM": None}),
    "colour_depths": (case_colour_depths, 80, 25, {}),
    "too_small": (case_too_small, 70, 20, {}),
    "size_80x24": (case_size_80x24, 80, 24, {}),
    "packed_text": (case_packed_text, 100, 30, {}),
    "split_escape": (case_split_escape, 80, 25, {}),
    "keyboard_only": (case_keyboard_only, 80, 25, {}),
    "pipe_keeps_its_lines": (case_pipe_keeps_its_lines, None, None, None),
    "kill_stopped": (case_kill_stopped, 80, 25, {"shell": ("bash", "--norc", "--noprofile", "-i")}),
    "ctrl_c_during_restore": (case_ctrl_c_during_restore, None, None, None),
    "stalled_reader": (case_stalled_reader, None, None, None),
    "slow_reader": (case_slow_reader, None, None, None),
    "line_mode": (case_line_mode, None, None, None),
    "emacs_shell": (case_emacs_shell, None, None, None),
    "signals": (case_signals, 80, 25, {}),
    "fatal_message": (case_fatal_message, 80, 25, {}),
    "stop_and_continue": (case_stop_and_continue, 80, 25, {}),
    "hangup_ignored": (case_hangup_ignored, 80, 25, {}),
    "idle": (case_idle, 80, 25, {}),
    "redraws_changed_rows": (case_redraws_changed_rows, None, None, None),
    "random_input": (case_random_input, None, None, None),
}


def chosen_case(cases):
    """The command line of a case script: (the program, the case's name), or
    the exit status where it asked for the case names (`--list`, for the
    build to make one test each) or was wrong."""
    if sys.argv[1:] == ["--list"]:
        print("\n".join(cases))
        return 0
    if len(sys.argv) != 3 or sys.argv[2] not in cases:
        print(f"usage: {sys.argv[0]} PROGRAM {'|'.join(cases)}", file=sys.stderr)
        return 2
    return os.path.abspath(sys.argv[1]), sys.argv[2]


def main():
    chosen = chosen_case(CASES)
    if isinstance(chosen, int):
        return chosen
    program, name = chosen
    run, columns, rows, env = CASES[name]
    env = dict(env or {})
    shell = env.pop("shell", ("sh",))
    pane = Pane(program, name, columns, rows, env, shell) if columns else None
    return run_case(name, run, program, pane)


def run_case(name, run, program, pane):
    """Runs one case on `pane` (opened and closed here) or on the program alone; gives the exit status."""
    try:
        if pane:
            pane.open()
        run(pane or program)
    except Failure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        return 1
    finally:
        if pane:
            pane.close()
    print(f"ok {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
