#!/usr/bin/python3
"""The window module's loader, on copies of the program in scratch folders of
their own inside the build tree, with a display named (none is needed: the
loader looks for the module wherever one is named):

  own_copy        a private copy with the real module, and with a module
                  that marks its loading: both load, without a note
  planted_beside  a module that another user (nobody) puts beside a copy in
                  a sticky world-writable folder, or owns beside a private
                  copy, never runs
  planted_above   nor one that the other user puts under a world-writable
                  parent's lib/games/chatterlode/
  damaged         a module cut to 4,096 bytes or to half, a FIFO, a folder,
                  a module writable by everyone, one of another build, one
                  whose entry gives garbage: each gives its note and the
                  headless run

Every refused module gives a one-line note on standard error, and the run
goes on headless to its farewell and exit 0, as without a module. The cases
with a second user need root (CI runs the tests as root); otherwise they are
skipped with a note.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

MODULE = "chatterlode-window.so"
FAREWELL = "And a nice good bye to you too!"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def environment(marker):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env["DISPLAY"] = ":7919"  # named, and nothing there: a loaded window cannot open
    env["CHATTERLODE_TEST_MARKER"] = marker
    return env


def run(program, marker, what):
    """Runs the copy headless to its farewell; gives its standard error."""
    try:
        result = subprocess.run([program], input=b" bye\r", capture_output=True, env=environment(marker), timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure(f"{what}: the run did not end within 10 s")
    out = result.stdout.decode("utf-8", "replace")
    check(result.returncode == 0 and FAREWELL in out and out.endswith("exit 0\n"),
          f"{what}: no headless run to the farewell (exit {result.returncode}):\n{out[-400:]}")
    # SDL's own complaints about the empty display are not ours.
    return "".join(line for line in result.stderr.decode("utf-8", "replace").splitlines(True)
                   if line.startswith("chatterlode"))


def copy_of(program, folder):
    copy = os.path.join(folder, "chatterlode")
    shutil.copy2(program, copy)
    return copy


def plant(source, destination):
    """Another user's file: nobody writes it, from bytes that root read. Where
    nobody cannot reach the scratch folder (a build tree under a private
    home), root writes it and hands it and its new folders to nobody, which
    leaves the same owners behind."""
    data = open(source, "rb").read()
    planted = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sh", "-c",
                              'mkdir -p "$(dirname "$1")" && cat > "$1"', "sh", destination],
                             input=data, capture_output=True, timeout=30)
    if planted.returncode == 0:
        return
    print("note: nobody cannot reach the scratch folder; the planted files are handed to nobody")
    folder = os.path.dirname(destination)
    made = []
    while not os.path.isdir(folder):
        made.append(folder)
        folder = os.path.dirname(folder)
    for path in reversed(made):
        os.mkdir(path)
        os.chown(path, 65534, 65534)
    open(destination, "wb").write(data)
    os.chown(destination, 65534, 65534)


def check_refused(err, marker, what, *fragments):
    """One line of note naming `fragments`; and where `marker` is given, the
    module never ran."""
    check(not marker or not os.path.exists(marker), f"{what}: the module ran")
    lines = err.splitlines()
    check(len(lines) == 1 and lines[0].startswith("chatterlode: no window: ") and
          all(fragment in lines[0] for fragment in fragments),
          f"{what}: the note on standard error is {err!r}, not one line naming {fragments}")


def case_own_copy(args, scratch):
    for module in (args.module, args.marker):
        folder = tempfile.mkdtemp(dir=scratch)
        copy = copy_of(args.program, folder)
        shutil.copy2(module, os.path.join(folder, MODULE))
        marker = os.path.join(scratch, "marker")
        err = run(copy, marker, f"a private copy with {os.path.basename(module)}")
        check(not err, f"a private copy with {os.path.basename(module)}: {err!r}")
        if module == args.marker:
            check(os.path.exists(marker), "a private copy: the module beside it was not loaded")


def case_planted_beside(args, scratch):
    marker = os.path.join(scratch, "marker")
    sticky = tempfile.mkdtemp(dir=scratch)
    os.chmod(sticky, 0o1777)
    copy = copy_of(args.program, sticky)
    plant(args.marker, os.path.join(sticky, MODULE))
    check_refused(run(copy, marker, "a copy in a sticky folder"), marker, "a copy in a sticky folder",
                  sticky, "writable by others")

    private = tempfile.mkdtemp(dir=scratch)
    copy = copy_of(args.program, private)
    shutil.copy2(args.marker, os.path.join(private, MODULE))
    os.chown(os.path.join(private, MODULE), 65534, 65534)
    check_refused(run(copy, marker, "another user's module"), marker, "another user's module",
                  "owned by another user")


def case_planted_above(args, scratch):
    marker = os.path.join(scratch, "marker")
    parent = tempfile.mkdtemp(dir=scratch)
    os.chmod(parent, 0o1777)
    private = os.path.join(parent, "private")
    os.mkdir(private, 0o700)
    copy = copy_of(args.program, private)
    plant(args.marker, os.path.join(parent, "lib/games/chatterlode", MODULE))
    check_refused(run(copy, marker, "a module under the parent"), marker, "a module under the parent", MODULE)


def case_damaged(args, scratch):
    size = os.path.getsize(args.module)

    def cut(length):
        return lambda path: open(path, "wb").write(open(args.module, "rb").read(length))

    def writable(path):
        shutil.copy2(args.module, path)
        os.chmod(path, 0o666)

    cases = [
        ("cut to 4,096 bytes", cut(4096), "cut short"),
        ("cut to half", cut(size // 2), "cut short"),
        ("a FIFO", os.mkfifo, "not a regular file"),
        ("a folder", os.mkdir, "not a regular file"),
        ("writable by everyone", writable, "writable by others"),
        ("of another build", lambda path: shutil.copy2(args.other_build, path), "another build"),
        ("an entry giving garbage", lambda path: shutil.copy2(args.garbage, path), "no window interface"),
    ]
    for what, make, fragment in cases:
        folder = tempfile.mkdtemp(dir=scratch)
        copy = copy_of(args.program, folder)
        make(os.path.join(folder, MODULE))
        # Modules of another build do load: their stamps are read once loaded.
        check_refused(run(copy, os.path.join(folder, "marker"), what), None, f"a module {what}", fragment)


# The cases, one CTest test each (`--list` gives them to the build).
CASES = ["own_copy", "planted_beside", "planted_above", "damaged"]


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=CASES)
    parser.add_argument("--program", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--marker", required=True)
    parser.add_argument("--other_build", required=True)
    parser.add_argument("--garbage", required=True)
    args = parser.parse_args()
    if args.case.startswith("planted") and os.geteuid() != 0:
        print(f"skipped: {args.case} needs root, to plant files as a second user (nobody)")
        return 0
    # Inside the build tree, whose own folders the loader trusts up to its root.
    scratch = tempfile.mkdtemp(prefix="module_e2e_", dir=args.scratch)
    os.chmod(scratch, 0o755)  # the second user reaches the folders inside
    try:
        globals()["case_" + args.case](args, scratch)
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("ok:", args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
