#!/usr/bin/env python3
"""The conversation left in the terminal's scrollback, end to end: in tmux
(its history read back with capture-pane) and on a pty of the test's own (the
bytes written after the alternate screen is left). After "bye" the normal
screen must hold the greeting, each typed line and each reply once, whole
and in order, one line of plain text each (no colour codes), and then the
farewell.

The lines come pasted: five at once, lines of 39, 40, 41, 80, 81 and 126
characters (about the picture's 40 columns and the echo's 80), and 10^4
lines in one paste; and a Polish line on a terminal whose character set is
ISO-8859-2, whose bytes the scrollback must hold. The run's wall clock is fixed (fixed_clock.cpp) at the
time of day that draws a pool reply of 39, 40 or 41 characters
(reply_clock), so that replies of those lengths are drawn.

usage: scrollback_test.py PROGRAM CASE --clock-library SO --reply-clock TOOL,
       or --list for the case names
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_terminal_test import (GOODBYE_LINE, GREETING, Failure, Pane, PtyProgram, count_line,  # noqa: E402
                                expect, run_case)
from terminal_answers_test import make_locale  # noqa: E402

LEAVE_ALTERNATE = b"\x1b[?1049l"
ENDING_SECONDS = 120  # a run of 10^4 lines on a busy machine
LENGTHS = (39, 40, 41, 80, 81, 126)


def typed_lines(count, first=0, lengths=None):
    """Lines that no keyword rule answers, each its own (numbered)."""
    lines = [f"q{first + i:05d} " + "zx" * 70 for i in range(count)]
    return [line[:lengths[i] if lengths else 12] for i, line in enumerate(lines)]


def expected_conversation(lines, reply):
    conversation = [GREETING]
    for line in lines + ["bye"]:
        conversation += [line, reply]
    return conversation


def fixed_clock(args, reply_length):
    """The environment that fixes the run's clock; the reply it draws."""
    time_of_day, reply = subprocess.run([args.reply_clock, str(reply_length)], capture_output=True, text=True,
                                        check=True, timeout=60).stdout.split("\n")[:2]
    return {"LD_PRELOAD": args.clock_library, "FIXED_CLOCK": time_of_day, "TZ": "UTC"}, reply


def pastes_of(lines):
    """Five lines at once, then the rest a paste each, then bye."""
    return ["".join(line + "\r" for line in lines[:5])] + [line + "\r" for line in lines[5:]] + ["bye\r"]


def check_scrollback(history, conversation, typed_count, plain):
    """`history`: the terminal's lines from the top of its scrollback;
    `plain`: the same with the colour codes they carry."""
    expect(GREETING in history, "the greeting in the scrollback:\n" + "\n".join(history[-60:]))
    at = history.index(GREETING)
    found = history[at:at + len(conversation)]
    if found != conversation:
        wrong = next(i for i in range(len(conversation)) if i >= len(found) or found[i] != conversation[i])
        raise Failure(f"line {wrong} of the conversation in the scrollback is "
                      f"{found[wrong] if wrong < len(found) else None!r}, not {conversation[wrong]!r}")
    for line in conversation[1::2]:
        expect(history.count(line) == 1, f"{line!r} once in the scrollback, not {history.count(line)} times")
    coloured = [line for line in plain[at:at + len(conversation)] if "\x1b" in line]
    expect(not coloured, f"the conversation in plain text, not {coloured[:2]!r}")
    rest = history[at + len(conversation):]
    expect(GOODBYE_LINE in rest and count_line(typed_count + 1) in rest,
           "the farewell after the conversation:\n" + "\n".join(rest))


# --- tmux ----------------------------------------------------------------------------

class LongPane(Pane):
    """A pane whose history keeps a whole conversation of 10^4 lines."""

    def __init__(self, program, name, env):
        super().__init__(program, name)
        self.command = ["start-server", ";", "set-option", "-g", "history-limit", "50000", ";", *self.command]
        self.prologue = "".join(f"export {key}='{value}'\n" for key, value in env.items())

    def paste(self, text):
        """Through a tmux buffer: one write of all of it to the program, as a terminal's paste is."""
        buffer = os.path.join(self.dir, "paste")
        with open(buffer, "w") as f:
            f.write(text)
        self.tmux("load-buffer", "-b", "paste", buffer)
        self.tmux("paste-buffer", "-r", "-d", "-b", "paste", "-t", "t")

    def history(self, colours=False):
        return self.tmux("capture-pane", "-p", "-J", "-S", "-", "-t", "t", *(["-e"] if colours else [])).split("\n")


def in_tmux(args, name, lines, reply_length):
    env, reply = fixed_clock(args, reply_length)
    pane = LongPane(args.program, name, env)
    try:
        pane.open()
        pane.start(prologue=pane.prologue)
        pane.wait_for(lambda: "Welcome" in pane.text(), "the title screen")
        pane.type(" ")
        pane.wait_for(lambda: GREETING in pane.text(), "the greeting")
        for paste in pastes_of(lines) if len(lines) < 100 else ["".join(line + "\r" for line in lines), "bye\r"]:
            pane.paste(paste)
        pane.wait_for(lambda: "rc=0" in pane.text(), "the program's end, rc=0", ENDING_SECONDS)
        check_scrollback(pane.history(), expected_conversation(lines, reply), len(lines), pane.history(True))
        pane.check_restored()
    finally:
        pane.close()


def case_tmux_lines(args):
    for reply_length in (39, 40, 41):
        in_tmux(args, f"lines-{reply_length}", typed_lines(5) + typed_lines(len(LENGTHS), 5, LENGTHS), reply_length)


def case_tmux_10000_lines(args):
    in_tmux(args, "10000-lines", typed_lines(10000), 40)


# --- a pty of our own --------------------------------------------------------------------

def on_pty(args, lines, reply_length, encoding="utf-8", settings=None):
    env, reply = fixed_clock(args, reply_length)
    env.update(settings or {})
    run = PtyProgram(args.program, settings=env)
    try:
        run.to_picture()
        for paste in pastes_of(lines) if len(lines) < 100 else ["".join(line + "\r" for line in lines), "bye\r"]:
            run.write(paste.encode(encoding))
        code = run.wait(ENDING_SECONDS)
        expect(code == 0, f"exit code {code}")
        out = bytes(run.received)
        expect(LEAVE_ALTERNATE in out, "the alternate screen left")
        after = out[out.rindex(LEAVE_ALTERNATE) + len(LEAVE_ALTERNATE):].decode(encoding)
        # The scrollback's lines, each as the terminal is told it; a line's
        # colour codes are kept in the plain copy alone.
        plain = after.split("\r\n")
        history = [strip_colours(line) for line in plain]
        check_scrollback(history, expected_conversation(lines, reply), len(lines), plain)
    finally:
        run.close()


def strip_colours(line):
    """The text of a line that carries colour codes (ESC [ ... m)."""
    out, i = [], 0
    while i < len(line):
        if line.startswith("\x1b[", i):
            end = i + 2
            while end < len(line) and line[end] in "0123456789;":
                end += 1
            i = end + 1
            continue
        out.append(line[i])
        i += 1
    return "".join(out)


def case_pty_lines(args):
    for reply_length in (39, 40, 41):
        on_pty(args, typed_lines(5) + typed_lines(len(LENGTHS), 5, LENGTHS), reply_length)


def case_pty_10000_lines(args):
    on_pty(args, typed_lines(10000), 40)


def case_pty_iso_8859_2(args):
    folder = tempfile.mkdtemp(prefix="chatterlode-locale-")
    try:
        name = make_locale(folder, "pl_PL", "ISO-8859-2")
        on_pty(args, ["Zażółć gęślą jaźń", "q00001 zx"], 41, "iso-8859-2", {"LOCPATH": folder, "LC_ALL": name})
    finally:
        shutil.rmtree(folder, ignore_errors=True)


CASES = {
    "scrollback_tmux_lines": case_tmux_lines,
    "scrollback_tmux_10000_lines": case_tmux_10000_lines,
    "scrollback_pty_lines": case_pty_lines,
    "scrollback_pty_10000_lines": case_pty_10000_lines,
    "scrollback_pty_iso_8859_2": case_pty_iso_8859_2,
}


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("case", choices=CASES)
    parser.add_argument("--clock-library", required=True)
    parser.add_argument("--reply-clock", required=True)
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    return run_case(args.case, lambda _: CASES[args.case](args), args.program, None)


if __name__ == "__main__":
    sys.exit(main())
