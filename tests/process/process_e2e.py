#!/usr/bin/python3
"""The host program as a process, with standard input a terminal (a pty that
is the run's controlling terminal) and no display:

  command_line  -h/--help and -V/--version print and end with 0; an unknown
                option or an argument prints one line naming it and a hint
                on standard error and ends with 64; none waits for a key or changes the
                terminal's settings; `--help | head -1` ends at once
  reader_gone   `chatterlode | head -c 100`: once head has gone, the run
                ends with 74 and its note while it waits for a key (or by
                SIGPIPE in the middle of a write), the terminal's settings
                given back; the same with a pipe for standard input

  process_e2e.py CASE PROGRAM VERSION
"""

import fcntl
import os
import subprocess
import sys
import termios
import time

LIMIT = 1.0  # seconds: each of these runs ends at once


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def environment():
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}


class Terminal:
    """A pty whose other side becomes the controlling terminal of what runs."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.settings = termios.tcgetattr(self.slave)

    def run(self, command, what, stdin=None):
        slave = self.slave

        def take_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        start = time.time()
        process = subprocess.Popen(command, stdin=stdin if stdin is not None else slave, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=environment(), preexec_fn=take_terminal)
        try:
            out, err = process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise Failure(f"{what}: still running after 10 s")
        elapsed = time.time() - start
        check(elapsed < LIMIT, f"{what}: took {elapsed:.2f} s")
        check(termios.tcgetattr(self.slave) == self.settings, f"{what}: the terminal's settings changed")
        return process.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")

    def close(self):
        os.close(self.master)
        os.close(self.slave)


def case_command_line(program, version):
    terminal = Terminal()
    try:
        code, out, err = terminal.run([program, "--help"], "--help")
        check(code == 0 and out.startswith("Usage: chatterlode") and "Exit status" in out and not err,
              f"--help: exit {code}, stdout {out[:200]!r}, stderr {err!r}")
        usage = out
        code, out, err = terminal.run([program, "-h"], "-h")
        check(code == 0 and out == usage and not err, f"-h: exit {code}, stdout {out[:200]!r}, stderr {err!r}")
        for option in ("--version", "-V"):
            code, out, err = terminal.run([program, option], option)
            check(code == 0 and out == f"chatterlode {version}\n" and not err,
                  f"{option}: exit {code}, stdout {out!r}, stderr {err!r}")
        # A wrong command line: one line naming what was wrong and the hint, no usage.
        hint = "Try 'chatterlode --help'.\n"
        for arguments, line in ((["--frobnicate"], "chatterlode: unknown option '--frobnicate'"),
                                (["-x"], "chatterlode: unknown option '-x'"),
                                (["-hV"], "chatterlode: unknown option '-hV'"),
                                (["--help=all"], "chatterlode: unknown option '--help=all'"),
                                (["tovik"], "chatterlode: unexpected argument 'tovik'"),
                                (["--", "-h"], "chatterlode: unexpected argument '-h'"),
                                (["-h", "--version"], "chatterlode: unknown option '--version'"),
                                (["-V", "tovik"], "chatterlode: unexpected argument 'tovik'")):
            code, out, err = terminal.run([program, *arguments], " ".join(arguments))
            check(code == 64 and not out and err == line + "\n" + hint,
                  f"{arguments}: exit {code}, stdout {out[:100]!r}, stderr {err[:200]!r}")
        code, out, err = terminal.run(["sh", "-c", '"$0" --help | head -1', program], "--help | head -1")
        check(code == 0 and out == usage.splitlines(True)[0], f"--help | head -1: exit {code}, {out!r}")
    finally:
        terminal.close()


def case_reader_gone(program, version):
    terminal = Terminal()
    try:
        # The status of the program, not head's, from bash's PIPESTATUS.
        line = '"$0" | head -c 100 >/dev/null; echo "status ${PIPESTATUS[0]}" >&2'
        keys, typing = os.pipe()  # no key comes, and the input stays open
        for what, stdin in (("standard input the terminal", None), ("standard input a pipe", keys)):
            code, out, err = terminal.run(["bash", "-c", line, program], f"{what}: chatterlode | head -c 100",
                                          stdin=stdin)
            # Noticed while waiting for a key: 74 and the note. Where head
            # goes while a screen is being written, SIGPIPE (at its default
            # here) ends the run as it ends any filter; the settings are
            # given back either way.
            lines = err.splitlines()
            check(lines in (["chatterlode: the screens cannot be written to standard output: Broken pipe",
                             "status 74"], ["status 141"]), f"{what}: stderr {err!r}")
        os.close(keys)
        os.close(typing)
    finally:
        terminal.close()


def main():
    case, program, version = sys.argv[1:4]
    try:
        globals()["case_" + case](program, version)
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        return 1
    print("ok:", case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
