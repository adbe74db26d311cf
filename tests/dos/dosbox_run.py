"""Runs a DOS program under DOSBox with the key-feeding harness, headless.

DOSBox gets SDL's dummy video and audio drivers (no X), its own temporary
folder as HOME and as drive C:, and a configuration of its own; the folder goes
away with the run. The harness (KEYFEED.COM) serves the script's keys and
leaves one dump per marker and at the exit, which come back parsed, with the
firmware font and the program's segment as it exited.
"""
import os
import shutil
import struct
import subprocess
import tempfile

MARKER = 0xFFFF
BREAK = 0xFFFE  # Ctrl-Break: INT 1Bh, INT 23h, then the key 0000h
SCRIPT_ENDED_EXIT = 0xEE
KIND_MARKER, KIND_EXIT, KIND_SCRIPT_ENDED = 0, 1, 2


class Dump:
    def __init__(self, data):
        assert data[:2] == b"KF", "not a harness dump"
        self.kind, self.exit_code, self.mode, self.column, self.row = data[2:7]
        body = data[16:]
        if self.mode == 0x13:
            assert len(body) == 64000 + 768, len(body)
            self.pixels = body[:64000]
            self.dac = body[64000:]
        else:
            assert len(body) == 4000, len(body)
            self.cells = [(body[2 * i], body[2 * i + 1]) for i in range(2000)]

    def text_row(self, row):  # 0-based
        return bytes(c for c, _ in self.cells[row * 80:(row + 1) * 80])

    def attributes(self, row):
        return [a for _, a in self.cells[row * 80:(row + 1) * 80]]


class Run:
    def __init__(self, dumps, font, memory):
        self.dumps = dumps      # in order: the markers', then the exit's
        self.font = font        # 256 characters of 8 bytes, or None
        self.memory = memory    # the program's segment at its exit, or None


def read_if_there(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def host_keys_to_words(keys):
    """The host's headless input (one byte a key, 0 and a scan code for an
    extended key) as the words INT 16h gives; None in `keys` is a marker."""
    words, i = [], 0
    while i < len(keys):
        k = keys[i]
        if k is None:
            words.append(MARKER)
        elif k == 0:
            i += 1
            words.append(keys[i] << 8)
        else:
            words.append(k)
        i += 1
    return words


class DosBox:
    def __init__(self, dosbox, harness):
        self.dosbox = dosbox
        self.harness = harness

    def run(self, program, words, machine="svga_s3", cputype="auto", core="normal", timeout=30,
            program_name="CHATTER.COM", free_paragraphs=None, autoexec=None, drive=None):
        """Runs `program` as C:\\`program_name` after the harness. `autoexec`
        replaces the lines that start it (DOSBox's working folder is then
        `drive`, which holds the program): the harness goes in before the line
        that names the program."""
        folder = tempfile.mkdtemp(prefix="dostest-")
        try:
            harness = os.path.join(folder, "k")
            os.mkdir(harness)
            shutil.copy(self.harness, os.path.join(harness, "KEYFEED.COM"))
            with open(os.path.join(harness, "SCRIPT.KEY"), "wb") as f:
                f.write(b"".join(struct.pack("<H", w) for w in words))
            feed = "K:\\KEYFEED.COM K:\\SCRIPT.KEY" + ("" if free_paragraphs is None else f" {free_paragraphs}")
            if autoexec is None:
                drive = os.path.join(folder, "c")
                os.mkdir(drive)
                shutil.copy(program, os.path.join(drive, program_name))
                autoexec = [f'mount c "{drive}"', "c:", program_name]
            lines = [f'mount k "{harness}"']
            for line in autoexec:
                if line.strip().upper() == program_name:
                    lines.append(feed)
                lines.append(line)
            conf = os.path.join(folder, "dosbox.conf")
            with open(conf, "w") as f:
                f.write(CONFIG.format(machine=machine, cputype=cputype, core=core, autoexec="\n".join(lines)))
            env = dict(os.environ, HOME=folder, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
            env.pop("DISPLAY", None)
            subprocess.run([self.dosbox, "-conf", conf], cwd=drive, env=env, timeout=timeout,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            names = sorted(n for n in os.listdir(drive) if n.upper().startswith("SCR") and n.upper().endswith(".BIN"))
            dumps = []
            for name in names:
                with open(os.path.join(drive, name), "rb") as f:
                    dumps.append(Dump(f.read()))
            return Run(dumps, read_if_there(os.path.join(drive, "FONT.BIN")),
                       read_if_there(os.path.join(drive, "MEM.BIN")))
        finally:
            shutil.rmtree(folder, ignore_errors=True)


CONFIG = """\
[sdl]
output=surface
[dosbox]
machine={machine}
memsize=16
[render]
frameskip=0
[cpu]
core={core}
cputype={cputype}
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[ipx]
ipx=false
[autoexec]
{autoexec}
exit
"""
