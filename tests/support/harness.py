"""What the Python harnesses share: the key scripts that every harness plays
(key_scripts.json), the picture block's signature as the program's header
states it, the environment that gives a run the headless front end, and a
scratch folder that goes with its test.
"""
import collections
import json
import os
import re
import shutil
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))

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


def headless_environment():
    """This process's environment without a display, so the program's front
    end is the headless one."""
    return {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}


def scratch_folder(test):
    """A new temporary folder, removed with everything in it when `test` ends."""
    folder = tempfile.mkdtemp(prefix="chatterlode-test-")
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    return folder
