#!/usr/bin/env python3
"""The DOS program (CHATTER.COM) in DOSBox against the host program.

Every key script runs twice: in DOSBox with the key-feeding harness, which
dumps the screen before every key the program asks for and at its exit, and
on the host's headless front end cut short before the same key, whose last
screen is the state at that point. Text screens must match cell for cell and
attribute for attribute; in the graphics mode every cell that the host says
was drawn must hold the firmware font's glyph of the same character in the
same colour index on index 0, and every other cell the picture's own pixels.

The pool reply is the one thing that differs: it is picked from the clock, so
where the host shows a pool line the DOS screen may show any other, and only
its shape is checked (printable characters in colour 8, then blanks).

usage: dos_tests.py DOSBOX CHATTER.COM KEYFEED.COM HOST-PROGRAM PICTURE.GIF BUILD.TXT [unittest args]
       dos_tests.py --groups   (the test classes, for CTest: one test each)
Exits 77 (skipped) when DOSBox is not installed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "headless"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import dosbox_run  # noqa: E402
from harness import block_signature, headless_environment, key_scripts, picture_layout  # noqa: E402
from harness import poll, scratch_folder, start_xvfb  # noqa: E402
from headless_tests import parse  # noqa: E402

DOSBOX = PROGRAM = HARNESS = HOST = PICTURE = None
BUILD = {}
PROMPT = b'Now press space to start your conversation with Tovik. Tell him "Bye" to quit.'
PROCESSOR_LINE = "Tovik has noticed that you use a(n) "
KEYWORD_REPLIES = {
    "Hey, why don't you say something?", "Vomel is a great guy!", "Hey, that's me!",
    "Hi! You're Vomel S\u00f3wtek's friend!", "I don't like such words! Stop it!",
    "Was it a dirty word? If yes, stop it!", "I don't speak Polish, but it's wrong!", "And hello to you!",
    'Does it mean "hi" in Polish? Hello!',
}

# The key scripts that every harness plays (tests/support/key_scripts.json):
# those that end the conversation, since the harness's keys never run out.
SCRIPTS = {name: script.keys for name, script in key_scripts().items() if script.ends == "exit"}


def keys_of(script):
    """The script's keys, an extended key (0 and its scan code) as one."""
    keys, i = [], 0
    while i < len(script):
        keys.append(script[i:i + 2] if script[i] == 0 else script[i:i + 1])
        i += len(keys[-1])
    return keys


def host_screen(keys):
    """The host's last screen when its input ends after `keys`."""
    result = subprocess.run([HOST], input=keys, capture_output=True, timeout=60, env=headless_environment())
    screens, _ = parse(result.stdout.decode("utf-8"))
    return screens[-1], result.returncode


def glyph_pixels(font, character, colour):
    rows = font[character * 8:character * 8 + 8]
    return bytes(colour if bits & (0x80 >> x) else 0 for bits in rows for x in range(8))


def cell_pixels(pixels, column, row):
    return b"".join(pixels[(row * 8 + y) * 320 + column * 8:(row * 8 + y) * 320 + column * 8 + 8] for y in range(8))


def reference_picture():
    """The carried picture's pixels and colour table (6 bits a component), by
    Pillow from the stored image."""
    script = ("import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
              "sys.stdout.buffer.write(im.tobytes() + bytes(im.getpalette()[:768]))")
    for python in ("/usr/bin/python3", sys.executable):
        if os.path.exists(python):
            out = subprocess.run([python, "-c", script, PICTURE], capture_output=True)
            if out.returncode == 0:
                return out.stdout[:64000], bytes(v >> 2 for v in out.stdout[64000:64768])
    raise unittest.SkipTest("Pillow is needed to read the stored picture")


class Comparison(unittest.TestCase):
    picture = None
    font = None

    @classmethod
    def setUpClass(cls):
        if Comparison.picture is None:
            Comparison.picture = reference_picture()

    def run_dos(self, words, **options):
        run = dosbox_run.DosBox(DOSBOX, HARNESS).run(PROGRAM, words, **options)
        self.assertIsNotNone(run.font, "the harness wrote the firmware font")
        Comparison.font = run.font
        return run.dumps

    def assert_text_screen(self, dump, host, processor=None, what=""):
        self.assertEqual(host.mode, "text", what)
        self.assertNotEqual(dump.mode, 0x13, what)
        self.assertEqual((dump.column + 1, dump.row + 1), host.cursor, what)
        for row in range(25):
            expected = host.text[row]
            if processor and expected.startswith(PROCESSOR_LINE):
                expected = (PROCESSOR_LINE + processor + " CPU.").ljust(80)
            self.assertEqual(dump.text_row(row), expected.encode("cp852"), f"{what}: row {row + 1}")
            expected_attributes = [int(h, 16) for h in host.colours[row]]
            if processor and host.text[row].startswith(PROCESSOR_LINE):
                expected_attributes = [0x0E] * len(expected.rstrip()) + [0x07] * (80 - len(expected.rstrip()))
            self.assertEqual(dump.attributes(row), expected_attributes, f"{what}: attributes of row {row + 1}")

    def host_reply(self, host):
        text = host.text[3][1:] + host.text[4][:2]
        return text.rstrip("\u2591 ")

    def assert_graphics_screen(self, dump, host, what=""):
        self.assertEqual(host.mode, "graphics", what)
        self.assertEqual(dump.mode, 0x13, what)
        self.assertEqual((dump.column, dump.row), host.cursor, what)
        pixels, palette = self.picture
        self.assertEqual(dump.dac, palette, f"{what}: colour registers")
        pool_reply = host.colours[3][1] == "08" and self.host_reply(host) not in KEYWORD_REPLIES
        for row in range(25):
            for column in range(40):
                got = cell_pixels(dump.pixels, column, row)
                where = f"{what}: cell ({column}, {row})"
                colour = host.colours[row][column]
                in_reply = (row == 3 and column >= 1) or (row == 4 and column < 2)
                if pool_reply and in_reply and colour in ("08", "00"):
                    shapes = [glyph_pixels(self.font, c, 8) for c in range(0x20, 0x7F)]
                    self.assertIn(got, shapes, f"{where}: a pool reply's character or a blank")
                elif colour != "..":
                    character = host.text[row][column].encode("cp852")[0]
                    self.assertEqual(got, glyph_pixels(self.font, character, int(colour, 16)),
                                     f"{where}: {host.text[row][column]!r} in colour {colour}")
                else:
                    self.assertEqual(got, cell_pixels(pixels, column, row), f"{where}: the picture")

    def assert_same_run(self, script, processor="80486", **options):
        keys = keys_of(script)
        words = []
        for key in keys:
            words.append(None)
            words.extend(key)
        dumps = self.run_dos(dosbox_run.host_keys_to_words(words), **options)
        self.assertEqual(len(dumps), len(keys) + 1, "a dump before every key and one at the exit")
        for i, dump in enumerate(dumps[:-1]):
            self.assertEqual(dump.kind, dosbox_run.KIND_MARKER)
            host, _ = host_screen(b"".join(keys[:i]))
            self.compare(dump, host, processor, f"before key {i} {keys[i]!r}")
        host, code = host_screen(script)
        self.assertEqual((dumps[-1].kind, dumps[-1].exit_code), (dosbox_run.KIND_EXIT, code))
        self.compare(dumps[-1], host, processor, "at the exit")

    def compare(self, dump, host, processor, what):
        if host.mode == "text":
            self.assert_text_screen(dump, host, processor, what)
        else:
            self.assert_graphics_screen(dump, host, what)


class SameScreens(Comparison):
    pass


def add_script_test(name, script):
    setattr(SameScreens, "test_" + name, lambda self: self.assert_same_run(script))


for script_name, script_keys in SCRIPTS.items():
    add_script_test(script_name, script_keys)


class Machines(Comparison):
    def title_and_exit(self, **options):
        dumps = self.run_dos(dosbox_run.host_keys_to_words([None] + list(b" bye\r")), **options)
        return dumps[0], dumps[-1]

    def test_processor_line_under_each_cputype(self):
        for cputype, name in (("pentium_slow", "Pentium"), ("486_slow", "80486"), ("386", "80486"),
                              ("auto", "80486")):
            with self.subTest(cputype=cputype):
                title, end = self.title_and_exit(cputype=cputype)
                self.assertEqual(title.text_row(5).rstrip(), (PROCESSOR_LINE + name + " CPU.").encode())
                self.assertEqual((end.kind, end.exit_code, end.mode), (dosbox_run.KIND_EXIT, 0, 3))

    def test_dynamic_core(self):
        # DOSBox's own default: the recompiling core where it can.
        self.assert_same_run(SCRIPTS["whole_conversation"], core="dynamic")

    def test_no_vga(self):
        for machine in ("ega", "cga"):
            with self.subTest(machine=machine):
                _, end = self.title_and_exit(machine=machine)
                self.assertEqual((end.kind, end.exit_code), (dosbox_run.KIND_EXIT, 0))
                self.assertEqual(end.text_row(6).rstrip(), b"Tovik says you should upgrade to a VGA!")
                self.assertEqual(end.attributes(6)[0], 0x0C)
                self.assertEqual((end.column, end.row), (0, 7))
                self.assertEqual(end.text_row(7).strip(), b"")


class Break(Comparison):
    def test_ctrl_break_neither_ends_nor_changes_the_run(self):
        # Ctrl-Break while typing: both break handlers return at once, and the
        # key 0000h it leaves is an extended key, which types nothing.
        words = dosbox_run.host_keys_to_words(list(b" hel")) + [dosbox_run.BREAK] + \
            dosbox_run.host_keys_to_words([None] + list(b"lo\rbye\r"))
        dumps = self.run_dos(words)
        self.assertEqual(len(dumps), 2)
        host, _ = host_screen(b" hel")
        self.assert_graphics_screen(dumps[0], host, "after the break")
        self.assertEqual((dumps[-1].kind, dumps[-1].exit_code), (dosbox_run.KIND_EXIT, 0))
        host, _ = host_screen(b" hello\rbye\r")
        self.assert_text_screen(dumps[-1], host, "80486", "at the exit")


class OlderProcessors(Comparison):
    """The start-up's own refusal, in 8086 code, of CPU0.COM and CPU1.COM: the
    program with a start-up that takes the processor for an 8086 or an 80286."""

    def test_refused_in_the_form_of_a_fatal_message(self):
        title, _ = host_screen(b"")
        folder = os.path.dirname(PROGRAM)
        for variant, name, message in (("CPU0.COM", "8086", "Tovik says you should upgrade to an 80286!"),
                                       ("CPU1.COM", "80186 or 80286", "Tovik says you should upgrade to an 80386!")):
            with self.subTest(name=name):
                run = dosbox_run.DosBox(DOSBOX, HARNESS).run(os.path.join(folder, variant), [])
                self.assertEqual(len(run.dumps), 1)
                end = run.dumps[0]
                self.assertEqual((end.kind, end.exit_code, end.mode), (dosbox_run.KIND_EXIT, 0, 3))
                for row in range(5):
                    self.assertEqual(end.text_row(row), title.text[row].encode("cp852"), f"row {row + 1}")
                    self.assertEqual(end.attributes(row), [int(h, 16) for h in title.colours[row]])
                line = PROCESSOR_LINE + name + " CPU."
                self.assertEqual(end.text_row(5), line.ljust(80).encode())
                self.assertEqual(end.attributes(5), [0x0E] * len(line) + [0x07] * (80 - len(line)))
                self.assertEqual(end.text_row(6), message.ljust(80).encode())
                self.assertEqual(end.attributes(6), [0x0C] * len(message) + [0x07] * (80 - len(message)))
                self.assertEqual((end.column, end.row), (0, 7))
                for row in range(7, 25):
                    self.assertEqual(end.text_row(row).strip(), b"", f"row {row + 1}")


class Memory(unittest.TestCase):
    def test_a_buffer_that_does_not_fit_ends_the_run_with_203_and_its_report(self):
        # Enough memory to load the file, too little for the chunk buffer above
        # the program's data and stack.
        load = (os.path.getsize(PROGRAM) + 256 + 15) // 16
        program_end = (256 + int(BUILD["picture_offset"]) + int(BUILD["stack_bytes"]) + 15) // 16
        needed = program_end + 1 + (int(BUILD["chunk_bytes"]) + 15) // 16
        self.assertLess(load + 32, needed, "the file loads in less than the program needs")
        run = dosbox_run.DosBox(DOSBOX, HARNESS).run(PROGRAM, dosbox_run.host_keys_to_words(b" bye\r"),
                                                     free_paragraphs=(load + needed) // 2)
        self.assertTrue(run.dumps, "the program was loaded")
        end = run.dumps[-1]
        self.assertEqual((end.kind, end.exit_code, end.mode), (dosbox_run.KIND_EXIT, 203, 3))
        self.assertEqual(end.text_row(22).rstrip(), PROMPT)
        report = f"Runtime error 203: not enough memory for a buffer of {BUILD['chunk_bytes']} bytes."
        self.assertEqual(end.text_row(23).rstrip(), report.encode())
        self.assertEqual((end.column, end.row), (0, 24))


    def test_the_second_buffer_refused_in_the_graphics_mode_reports_in_the_text_mode(self):
        # Room for the program and the chunk buffer, not for the code buffer
        # that the decoder asks for once the picture's mode is set.
        buffer = 1 + (int(BUILD["chunk_bytes"]) + 15) // 16
        program_end = (256 + int(BUILD["picture_offset"]) + int(BUILD["stack_bytes"]) + 15) // 16
        run = dosbox_run.DosBox(DOSBOX, HARNESS).run(PROGRAM, dosbox_run.host_keys_to_words(b" bye\r"),
                                                     free_paragraphs=program_end + buffer + buffer // 2)
        end = run.dumps[-1]
        self.assertEqual((end.kind, end.exit_code, end.mode), (dosbox_run.KIND_EXIT, 203, 3))
        report = f"Runtime error 203: not enough memory for a buffer of {BUILD['chunk_bytes']} bytes."
        self.assertEqual(end.text_row(0).rstrip(), report.encode())
        self.assertEqual(end.attributes(0)[0], 0x07, "in the text mode's own colours")
        self.assertEqual((end.column, end.row), (0, 1))


class ReadOnlyMedium(Comparison):
    def test_the_whole_conversation_from_an_iso_image(self):
        if not shutil.which("xorriso"):
            self.skipTest("xorriso is not installed (tools/install_deps.sh test installs it)")
        folder = scratch_folder(self)
        disc = os.path.join(folder, "disc")
        os.mkdir(disc)
        shutil.copy(PROGRAM, os.path.join(disc, "CHATTER.COM"))
        image = os.path.join(folder, "chatter.iso")
        subprocess.run(["xorriso", "-as", "mkisofs", "-quiet", "-o", image, disc], check=True, capture_output=True)
        work = os.path.join(folder, "work")
        os.mkdir(work)
        # The harness writes its screens to C:; the program runs from the disc
        # in D:, and its screens are the host's all the way.
        self.assert_same_run(SCRIPTS["whole_conversation"], program_name="D:\\CHATTER.COM", drive=work,
                             autoexec=[f'mount c "{work}"', f'imgmount d "{image}" -t iso', "c:", "D:\\CHATTER.COM"])


class DamagedCopy(Comparison):
    def test_damaged_signature_and_colour_table(self):
        offset = int(BUILD["picture_offset"])
        with open(PROGRAM, "rb") as f:
            original = f.read()
        self.assertEqual(original[offset:offset + 6], block_signature(), "the picture block stands at its offset")
        folder = scratch_folder(self)
        for change, message in ((lambda d: d.__setitem__(offset, ord("v")), b"Tovik says this program is damaged!"),
                                (lambda d: d.__setitem__(offset + 10, d[offset + 10] & 0x7F),
                                 b"Tovik says his picture is damaged!"),
                                (lambda d: d.__delitem__(slice(offset + 3, None)), b"Tovik says this program is damaged!")):
            with self.subTest(message=message):
                data = bytearray(original)
                change(data)
                damaged = os.path.join(folder, "CHATTER.COM")
                with open(damaged, "wb") as f:
                    f.write(data)
                run = dosbox_run.DosBox(DOSBOX, HARNESS).run(damaged, dosbox_run.host_keys_to_words(b" bye\r"))
                end = run.dumps[-1]
                self.assertEqual((end.kind, end.exit_code, end.mode), (dosbox_run.KIND_EXIT, 0, 3))
                self.assertEqual(end.text_row(22).rstrip(), PROMPT, "scrolled up by the message's line end")
                self.assertEqual(end.text_row(23).rstrip(), message)
                self.assertEqual(end.attributes(23)[0], 0x0C)
                self.assertEqual((end.column, end.row), (0, 24))


class CutCopies(unittest.TestCase):
    """Copies of CHATTER.COM cut short, as a short download or a bad floppy
    leaves them: DOS loads what there is, and the start-up's check refuses a
    copy whose code and data are not whole before any of them runs. Cut inside
    the picture, the code is whole and the program's own container checks or
    its quiet end of the image apply. No cut hangs or ends DOSBox."""

    DAMAGED = b"Tovik says this program is damaged!"
    PARALLEL = 4   # DOSBox runs at a time, each bounded by its own timeout

    def outcome(self, data, cut, after_whole_run=False):
        """What a run of the copy cut at `cut` gives: ("exit", its last dump),
        or ("hung", None) or ("ended without exiting", None)."""
        folder = tempfile.mkdtemp(prefix="chatterlode-cut-", dir=self.folder)
        with open(os.path.join(folder, "CUT.COM"), "wb") as f:
            f.write(data[:cut])
        keys = dosbox_run.host_keys_to_words(b" bye\r")
        options = {"program_name": "CUT.COM"}
        if after_whole_run:
            # The whole copy first, in the same DOS: the cut copy then loads
            # over what the whole one left in memory.
            with open(os.path.join(folder, "WHOLE.COM"), "wb") as f:
                f.write(data)
            keys = keys * 2
            options = {"program_name": "WHOLE.COM", "drive": folder,
                       "autoexec": [f'mount c "{folder}"', "c:", "WHOLE.COM", "CUT.COM"]}
        try:
            run = dosbox_run.DosBox(DOSBOX, HARNESS).run(os.path.join(folder, "CUT.COM"), keys, timeout=60, **options)
        except subprocess.TimeoutExpired:
            return "hung", None
        exits = [d for d in run.dumps if d.kind == dosbox_run.KIND_EXIT]
        if len(exits) != (2 if after_whole_run else 1):
            return "ended without exiting", None
        return "exit", exits[-1]

    def refused(self, end, by_start_up):
        """The damage message in colour 12 on the row above the cursor, exit 0:
        `by_start_up`, right below DOS's command line, before any of the
        program's own screens; else also the container's message after the title
        (a copy loaded over a whole one's memory may get either)."""
        return (end.exit_code == 0 and end.mode == 3 and end.column == 0 and end.row > 1 and
                end.text_row(end.row - 1).rstrip() == self.DAMAGED and
                end.attributes(end.row - 1)[:len(self.DAMAGED)] == [0x0C] * len(self.DAMAGED) and
                (not by_start_up or end.text_row(end.row - 2).rstrip() == b"C:\\>CUT.COM"))

    def test_every_cut(self):
        self.folder = scratch_folder(self)
        with open(PROGRAM, "rb") as f:
            data = f.read()
        offset = int(BUILD["picture_offset"])
        layout = picture_layout()
        farewell, damaged = b"And a nice good bye to you too!", b"Tovik says his picture is damaged!"
        # (cut, after a whole run, what the last screen must show)
        cases = [(cut, False, "refused") for cut in range(512, offset, 512)]
        cases += [(offset - 1, False, "refused"), (offset - 2, False, "refused"),
                  (1024, True, "refused"), (offset - 512, True, "refused")]
        cases += [(offset + layout["kPackedAt"] + 1, False, damaged),  # the screen descriptor
                  (offset + 500, False, damaged),                      # the colour table
                  (offset + layout["kImageDataAt"], False, damaged),   # no code size byte
                  (offset + 5000, False, farewell),                    # the image data
                  (len(data) - 1, False, farewell)]                    # the image's last byte
        with ThreadPoolExecutor(self.PARALLEL) as pool:
            outcomes = list(pool.map(lambda case: self.outcome(data, case[0], case[1]), cases))
        faults, counts = [], {}
        for (cut, after_whole_run, expected), (kind, end) in zip(cases, outcomes):
            where = f"cut at {cut}" + (" after a whole run" if after_whole_run else "")
            if kind != "exit":
                faults.append(f"{where}: {kind}")
                counts[kind] = counts.get(kind, 0) + 1
                continue
            if expected == "refused":
                good = self.refused(end, by_start_up=not after_whole_run)
            elif expected == farewell:
                good = end.exit_code == 0 and end.mode == 3 and end.text_row(4).rstrip() == farewell
            else:
                good = (end.exit_code == 0 and end.text_row(22).rstrip() == PROMPT and
                        end.text_row(23).rstrip() == expected and end.attributes(23)[0] == 0x0C)
            kind = "as expected" if good else "a wrong screen"
            counts[kind] = counts.get(kind, 0) + 1
            if not good:
                faults.append(f"{where}: a wrong last screen (exit code {end.exit_code}, mode {end.mode:#x})")
        print(f"cut copies: {len(cases)} runs: " + ", ".join(f"{n} {k}" for k, n in sorted(counts.items())),
              file=sys.stderr)
        self.assertEqual(faults, [])


def unpacked_archive(test):
    """The archive as make_dist.py makes it, and the folder it unpacks into."""
    folder = scratch_folder(test)
    archive = os.path.join(folder, "dist.zip")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    subprocess.run([sys.executable, "-B", os.path.join(source, "tools", "dos", "make_dist.py"), PROGRAM,
                    os.path.join(source, "src", "platform", "dos", "dist"), archive],
                   check=True, capture_output=True)
    unpacked = os.path.join(folder, "unpacked")
    with zipfile.ZipFile(archive) as z:
        z.extractall(unpacked)
    return folder, archive, unpacked


class Distribution(unittest.TestCase):
    SCREEN = (1920, 1200)

    def test_archive(self):
        _, archive, unpacked = unpacked_archive(self)
        with zipfile.ZipFile(archive) as z:
            self.assertEqual(sorted(z.namelist()), ["CHATTER.COM", "DOSBOX.CONF", "DOSBOX.SH", "README.TXT"])
            with open(PROGRAM, "rb") as f:
                self.assertEqual(z.read("CHATTER.COM"), f.read())
            for name in ("README.TXT", "DOSBOX.CONF"):
                text = z.read(name)
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), f"{name}: CR LF line ends")
                self.assertNotIn(b"\r\r", text)
                text.decode("ascii")  # what DOS and a modern host read alike
            self.assertNotIn(b"\r", z.read("DOSBOX.SH"), "the shell's LF line ends")
            readme = z.read("README.TXT")
            self.assertIn(b"dosbox -conf DOSBOX.CONF", readme)
            self.assertIn(b"sh DOSBOX.SH", readme)
            for info in z.infolist():
                mode = 0o100755 if info.filename == "DOSBOX.SH" else 0o100644
                self.assertEqual(info.external_attr >> 16, mode, f"{info.filename}: a plain file, mode {mode:o}")
            conf = z.read("DOSBOX.CONF").decode("ascii")
            self.assertRegex(conf, r"(?m)^mount c \.\r$")
            self.assertRegex(conf, r"(?m)^CHATTER\.COM\r\nexit\r$", "DOSBox closes when the program ends")
            for setting in ("aspect=true", "fullscreen=true", "fullresolution=desktop", "nosound=true",
                            "mididevice=none", "sbtype=none", "pcspeaker=false"):
                self.assertRegex(conf, f"(?m)^{setting}\r$")
        if not shutil.which(DOSBOX):
            self.skipTest("dosbox is not installed: the archive's configuration is not run")
        # Its own autoexec lines, from the unpacked folder, start the program.
        autoexec = conf.split("[autoexec]", 1)[1].replace("\r", "").strip().split("\n")
        run = dosbox_run.DosBox(DOSBOX, HARNESS).run(None, dosbox_run.host_keys_to_words(b" bye\r"),
                                                     autoexec=autoexec, drive=unpacked)
        self.assertEqual([(d.kind, d.exit_code) for d in run.dumps], [(dosbox_run.KIND_EXIT, 0)])
        self.assertEqual(run.dumps[0].text_row(4).rstrip(), b"And a nice good bye to you too!")

    def picture_area(self):
        """Where the carried picture must show on the whole screen: 4:3, as tall
        as the screen, in the middle; its own edges that are not black, scaled."""
        pixels, palette = reference_picture()
        lit = [i for i, index in enumerate(pixels) if max(palette[3 * index:3 * index + 3]) > 2]
        columns, rows = [i % 320 for i in lit], [i // 320 for i in lit]
        width, height = self.SCREEN
        shown = height * 4 // 3
        left = (width - shown) // 2
        return (left + min(columns) * shown // 320, min(rows) * height // 200,
                left + (max(columns) + 1) * shown // 320, (max(rows) + 1) * height // 200)

    def test_archive_in_a_real_window(self):
        """The unpacked archive as a user starts it, with its launcher, on a real
        X server and window manager, typed at with xdotool: the whole screen
        from the title on, the picture on it at 4:3 as tall as the screen; in a
        window (Alt+Enter) at 4:3; no sound device looked for; and DOSBox gone
        by itself, with status 0, after the farewell."""
        missing = [tool for tool in (DOSBOX, "Xvfb", "openbox", "xdotool") if not shutil.which(tool)]
        if missing:
            self.skipTest(" and ".join(missing) + " not installed (tools/install_deps.sh test installs them)")
        area = self.picture_area()
        folder, _, unpacked = unpacked_archive(self)
        desktop = Desktop(folder, self.SCREEN)
        self.addCleanup(desktop.close)
        errors = open(os.path.join(folder, "dosbox.err"), "w+b")
        self.addCleanup(errors.close)
        # From another folder: the launcher changes to its own.
        dosbox = desktop.start(["sh", os.path.join(unpacked, "DOSBOX.SH")], cwd=folder, stderr=errors)

        def error_text():
            errors.seek(0)
            return errors.read()[-2000:].decode(errors="replace")

        def window_shown():
            # A DOSBox that ended before its window showed says why; one that
            # is only slow to start beside a busy test run is waited for.
            if dosbox.poll() is not None:
                self.fail(f"DOSBox ended with status {dosbox.returncode} before its window showed: " + error_text())
            return desktop.window_size(dosbox) != (0, 0)

        # DOSBox makes its window anew when the mode changes: each look finds it again.
        desktop.wait_for(window_shown, "DOSBox's window", timeout=60,
                         detail=lambda: f"its windows: {desktop.windows(dosbox)}; its errors: {error_text()}")
        # SDL shows a window of the text's size first, then the whole screen.
        desktop.wait_for(lambda: desktop.window_size(dosbox) == self.SCREEN, "the title on the whole screen",
                         timeout=60)
        self.assertNotEqual(desktop.lit_area(), area, "the title, before the picture")

        def picture_shown():
            # The space bar until the picture shows; a space that lands in the
            # line is taken back by Esc below.
            if desktop.lit_area() == area:
                return True
            desktop.xdotool("key", "space")
            time.sleep(0.5)
            return False

        desktop.wait_for(picture_shown, f"the picture at {area} on the whole screen", timeout=60)
        self.assertEqual(desktop.window_size(dosbox), self.SCREEN, "the picture on the same whole screen")

        desktop.xdotool("key", "alt+Return")
        desktop.wait_for(lambda: desktop.window_size(dosbox) == (960, 720), "the picture's 4:3 window, 960x720",
                         timeout=60)
        desktop.xdotool("key", "--delay", "50", "Escape")
        desktop.xdotool("type", "--delay", "50", "bye")
        desktop.xdotool("key", "--delay", "50", "Return")
        try:
            status = dosbox.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("DOSBox did not close after the farewell")
        self.assertEqual(status, 0)
        self.assertNotIn("ALSA", error_text(), "no sound device looked for")


class Desktop:
    """Xvfb on a display it picks itself, with openbox, for one test; it ends
    what it started, by process id."""

    def __init__(self, home, screen):
        server, display = start_xvfb(*screen)
        self.processes = [server]
        if not display:
            self.close()
            raise AssertionError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=display, HOME=home)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"):
            self.env.pop(name, None)
        self.start(["openbox"])

    def start(self, args, env=None, stderr=subprocess.DEVNULL, **options):
        process = subprocess.Popen(args, env=env or self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=stderr, **options)
        self.processes.append(process)
        return process

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30).stdout

    def wait_for(self, probe, what, timeout=20, detail=lambda: ""):
        found = poll(probe, timeout, 0.1)
        if not found:
            raise AssertionError(f"timed out waiting for {what} {detail()}".rstrip())
        return found

    def windows(self, process):
        """The process's windows, shown or not, with their geometry; for a failure's message."""
        found = self.xdotool("search", "--pid", str(process.pid)).split()
        return [(window, [line.strip() for line in self.xdotool("getwindowgeometry", window).split("\n")[1:] if line.strip()])
                for window in found]

    def window_size(self, process):
        """The size of the process's visible window, (0, 0) while it has none."""
        for window in self.xdotool("search", "--onlyvisible", "--pid", str(process.pid)).split()[-1:]:
            self.xdotool("windowactivate", window)
            for line in self.xdotool("getwindowgeometry", window).splitlines():
                if "Geometry:" in line:
                    width, height = line.split()[-1].split("x")
                    return int(width), int(height)
        return 0, 0

    def lit_area(self):
        """The box around the screen's pixels that are not black, by Pillow
        (Debian's, which reads the X display): (left, top, right, bottom), or
        None while nothing is lit."""
        script = ("import sys; from PIL import ImageGrab; "
                  "box = ImageGrab.grab(xdisplay=sys.argv[1]).convert('L').point(lambda v: 255 if v > 8 else 0)"
                  ".getbbox(); print(*(box or ()))")
        out = subprocess.run(["/usr/bin/python3", "-c", script, self.env["DISPLAY"]], capture_output=True,
                             text=True, timeout=30)
        values = out.stdout.split()
        return tuple(int(v) for v in values) if len(values) == 4 else None

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def case_groups():
    """The test classes, one CTest test each (tests/dos/CMakeLists.txt reads them)."""
    loader = unittest.TestLoader()
    return [name for name, value in globals().items()
            if isinstance(value, type) and issubclass(value, unittest.TestCase) and loader.getTestCaseNames(value)]


def main():
    global DOSBOX, PROGRAM, HARNESS, HOST, PICTURE
    if sys.argv[1:] == ["--groups"]:
        print(";".join(case_groups()))
        return
    DOSBOX, PROGRAM, HARNESS, HOST, PICTURE, build_info = sys.argv[1:7]
    del sys.argv[1:7]
    groups = [a for a in sys.argv[1:] if not a.startswith("-")]
    if not shutil.which(DOSBOX) and groups != ["Distribution"]:
        print("dosbox is not installed: the DOS program's tests are skipped (tools/install_deps.sh test installs it)")
        sys.exit(77)
    with open(build_info) as f:
        BUILD.update(line.strip().split("=", 1) for line in f if "=" in line)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
