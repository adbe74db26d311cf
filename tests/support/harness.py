"""What the Python harnesses share: the key scripts that every harness plays
(key_scripts.json), the picture block's signature as the program's header
states it and where the parts of a block begin as picture_layout.h names
them, the environment that gives a run the headless front end, a
scratch folder that goes with its test, an X server of the test's own, and
the bounded waits.
"""
import collections
import json
import math
import os
import re
import select
import shutil
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))

XVFB_START_SECONDS = 60  # far more than a loaded machine takes to start it

KeyScript = collections.namedtuple("KeyScript", "keys ends")  # bytes; "exit" or "input"


def key_scripts():
    """The shared key scripts by name, in their file's order."""
    with open(os.path.join(HERE, "key_scripts.json"), encoding="utf-8") as f:
        scripts = json.load(f)["scripts"]
    return {name: KeyScript(script["keys"].encode("latin-1"), script["ends"]) for name, script in scripts.items()}


def block_signature():
    """The bytes that open the picture block, read from picture_record.h."""
    with open(os.path.join(SOURCE, "src", "platform", "picture_record.h"), encoding="utf-8") as f:
        match = re.search(r"kBlockSignature\[\d+\] = \{([^}]*)\}", f.read())
    return bytes(ord(c) for c in re.findall(r"'(.)'", match.group(1)))


def picture_layout():
    """Where the parts of a picture block with 256 colours and no tag bytes
    begin (the carried picture's layout), by the names of picture_layout.h:
    kImageDataAt, the minimum code size byte, and the parts it is made of."""
    values = {}
    with open(os.path.join(HERE, "picture_layout.h"), encoding="utf-8") as f:
        for name, expression in re.findall(r"constexpr size_t (k\w+) = ([^;]+);", f.read()):
            values[name] = sum(math.prod(int(factor) if factor.isdigit() else values[factor]
                                         for factor in (f.strip() for f in term.split("*")))
                               for term in expression.split("+"))
    return values


def headless_environment():
    """This process's environment without a display, so the program's front
    end is the headless one."""
    return {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}


def scratch_folder(test):
    """A new temporary folder, removed with everything in it when `test` ends."""
    folder = tempfile.mkdtemp(prefix="chatterlode-test-")
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    return folder


def start_xvfb(width, height, options=(), **popen):
    """Xvfb on a display that it picks itself (-displayfd): (the process, ":N"),
    or (the process, None) where it did not start. The caller ends it by its
    process id. -noreset: a server that resets when its last client leaves
    (xdotool's calls come and go) refuses a client that connects meanwhile.
    A server that has not started within XVFB_START_SECONDS counts as one that
    failed."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                                "-nolisten", "tcp", "-noreset", *options], pass_fds=(write_end,),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **popen)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:  # the display's number once it takes clients; nothing if it failed
        number = pipe.readline().strip() if select.select([pipe], [], [], XVFB_START_SECONDS)[0] else b""
    return process, ":" + number.decode() if number.isdigit() else None


def poll(probe, seconds, interval=0.05):
    """The first true answer of `probe`, asked every `interval` seconds for
    up to `seconds`; None if none came. The probe is asked once more at the
    bound, since on a loaded machine one sleep may take all that was left.
    A probe answers "not yet" (a false answer) for what may still come, and
    raises only for what can no longer change (a process that ended): its
    caller judges the answer after the wait."""
    deadline = time.monotonic() + seconds
    while True:
        answer = probe()
        if answer:
            return answer
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def settled(shoot, ready, seconds, still=lambda shot: shot, interval=0.15):
    """A shot of a screen (`shoot()`) once two in a row are alike (by what
    `still` keeps of them) and `ready` holds for it: a drawing seen whole, not
    while it is being drawn. (The last shot, and False) at the bound, so that
    the caller can say what it saw; (the shot, True) otherwise."""
    last = [None, None]  # the last shot and what of it must stay still

    def probe():
        shot = shoot()
        kept = still(shot)
        alike = last[1] is not None and kept == last[1]
        last[:] = [shot, kept]
        return alike and ready(shot)

    done = poll(probe, seconds, interval)
    return last[0], bool(done)
