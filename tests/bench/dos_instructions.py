#!/usr/bin/python3
"""The DOS program's instructions, counted one by one in an emulated 80386.

DOSBox's figures are a fit of time against cycles, and move by a few per cent
from run to run. This count is exact: the program runs in Unicorn's x86
emulation in real mode, under a small stand-in for DOS and the firmware (the
calls the program makes, answered as DOS and a VGA BIOS answer them), and every
instruction executed between two key waits is counted, a string instruction
once for each element it moves (the stricter way: DOSBox's fit comes out
lower). The firmware's and DOS's own work counts nothing, as in DOSBox. Two
stretches: the space bar on the
title screen to the next key wait (the picture drawn and the greeting over it),
and Enter after a typed line to the next key wait (the reply drawn). The
framebuffer at the first wait is checked against the picture's pixels as
Pillow decodes the GIF file, when it is given and Pillow is installed.

usage: dos_instructions.py CHATTER.COM [CHATTER.ELF [PICTURE.GIF]]
  (with the ELF file, the functions that take the most of each stretch)
"""
import bisect
import collections
import os
import subprocess
import sys

try:
    from unicorn import Uc, UcError, UC_ARCH_X86, UC_MODE_16, UC_HOOK_INTR, UC_HOOK_CODE, UC_HOOK_INSN
    from unicorn import x86_const as X
except ImportError:
    X = None

SEGMENT = 0x1000       # where the program's segment is loaded
ENVIRONMENT = 0x0F00   # its environment block, which ends with its own path
FRAMEBUFFER = 0xA0000
PIXELS = 64000
FILE_HANDLE = 5
SPACE, ENTER = 0x3920, 0x1C0D
LINE = [0x2368, 0x1265, 0x266C, 0x266C, 0x186F]  # "hello", as INT 16h words
BUDGET = 100_000_000  # instructions in all: a program that loops ends here


class Dos:
    """The program in the emulator, the DOS and firmware calls it makes, and the counts."""

    def __init__(self, image):
        self.image = image
        self.uc = Uc(UC_ARCH_X86, UC_MODE_16)
        self.uc.mem_map(0, 0x110000)
        psp = bytearray(256)
        psp[0:2] = b"\xCD\x20"
        psp[2:4] = (0x9FFF).to_bytes(2, "little")
        psp[0x2C:0x2E] = ENVIRONMENT.to_bytes(2, "little")
        self.uc.mem_write(SEGMENT * 16, bytes(psp))
        self.uc.mem_write(SEGMENT * 16 + 0x100, image)
        self.uc.mem_write(ENVIRONMENT * 16, b"PATH=C:\\\0\0\x01\x00C:\\CHATTER.COM\0")
        for register in (X.UC_X86_REG_CS, X.UC_X86_REG_DS, X.UC_X86_REG_ES, X.UC_X86_REG_SS):
            self.uc.reg_write(register, SEGMENT)
        self.uc.reg_write(X.UC_X86_REG_ESP, 0xFFFE)
        self.position = 0
        self.next_block = None  # the next free paragraph after the program's block
        self.blocks = []
        self.keys = [SPACE] + LINE + [ENTER]
        self.counting = None  # the stretch being counted, or None between stretches
        self.counts = {"picture": collections.Counter(), "reply": collections.Counter()}
        self.framebuffer = None
        self.fault = None
        self.uc.hook_add(UC_HOOK_INTR, self.interrupt)
        self.uc.hook_add(UC_HOOK_CODE, self.step)
        self.uc.hook_add(UC_HOOK_INSN, lambda uc, port, size, user: 0, None, 1, 0, X.UC_X86_INS_IN)
        self.uc.hook_add(UC_HOOK_INSN, lambda uc, port, size, value, user: None, None, 1, 0, X.UC_X86_INS_OUT)

    def reg(self, register, value=None):
        if value is None:
            return self.uc.reg_read(register)
        self.uc.reg_write(register, value)
        return value

    def carry(self, set_it):
        flags = self.reg(X.UC_X86_REG_EFLAGS)
        self.reg(X.UC_X86_REG_EFLAGS, flags | 1 if set_it else flags & ~1)

    def step(self, uc, address, size, user):
        if self.counting:
            self.counts[self.counting][address - SEGMENT * 16] += 1

    def stop(self, why):
        self.fault = why
        self.uc.emu_stop()

    def interrupt(self, uc, number, user):
        ax = self.reg(X.UC_X86_REG_AX)
        ah = ax >> 8
        if number == 0x21:
            self.dos(ah, ax)
        elif number == 0x10:
            if ah == 0x0F:
                self.reg(X.UC_X86_REG_AX, 0x5003)  # 80 columns, mode 3
                self.reg(X.UC_X86_REG_BX, 0)
            elif ax == 0x1A00:
                self.reg(X.UC_X86_REG_AX, 0x1A)  # a VGA with a colour display
                self.reg(X.UC_X86_REG_BX, 8)
            elif ah == 0x03:
                self.reg(X.UC_X86_REG_DX, 0)
                self.reg(X.UC_X86_REG_CX, 0x0607)
            elif ah not in (0x00, 0x02, 0x06, 0x09, 0x0E):
                self.stop("INT 10h AX=%04Xh is not answered here" % ax)
        elif number == 0x16 and ah == 0x00:
            self.key()
        else:
            self.stop("INT %02Xh AX=%04Xh is not answered here" % (number, ax))

    def key(self):
        # The first wait ends nothing; each later one ends the stretch counted.
        if self.counting == "picture":
            self.framebuffer = bytes(self.uc.mem_read(FRAMEBUFFER, PIXELS))
        if self.counting == "reply" or not self.keys:
            self.counting = None
            self.uc.emu_stop()
            return
        word = self.keys.pop(0)
        self.counting = {SPACE: "picture", ENTER: "reply"}.get(word)
        self.reg(X.UC_X86_REG_AX, word)

    def dos(self, ah, ax):
        if ah == 0x4A:  # the program's block cut to its size
            self.next_block = SEGMENT + self.reg(X.UC_X86_REG_BX)
            self.carry(False)
        elif ah == 0x48:  # a block, behind its header paragraph
            wanted, start = self.reg(X.UC_X86_REG_BX), self.next_block + 1
            if start + wanted > 0xA000:
                self.reg(X.UC_X86_REG_BX, max(0, 0xA000 - start))
                self.reg(X.UC_X86_REG_AX, 8)
                self.carry(True)
            else:
                self.blocks.append(start)
                self.next_block = start + wanted
                self.reg(X.UC_X86_REG_AX, start)
                self.carry(False)
        elif ah == 0x49:
            if self.blocks and self.blocks[-1] == self.reg(X.UC_X86_REG_ES):
                self.next_block = self.blocks.pop() - 1
            self.carry(False)
        elif ah == 0x35:
            self.reg(X.UC_X86_REG_BX, 0)
            self.reg(X.UC_X86_REG_ES, 0)
        elif ah == 0x2C:
            self.reg(X.UC_X86_REG_CX, 0x0C22)
            self.reg(X.UC_X86_REG_DX, 0x0D05)
        elif ah == 0x3D:
            self.position = 0
            self.reg(X.UC_X86_REG_AX, FILE_HANDLE)
            self.carry(False)
        elif ah == 0x3F:
            count, to = self.reg(X.UC_X86_REG_CX), self.reg(X.UC_X86_REG_DS) * 16 + self.reg(X.UC_X86_REG_DX)
            data = self.image[self.position:self.position + count]
            self.uc.mem_write(to, data)
            self.position += len(data)
            self.reg(X.UC_X86_REG_AX, len(data))
            self.carry(False)
        elif ah == 0x42:
            self.position = self.reg(X.UC_X86_REG_CX) << 16 | self.reg(X.UC_X86_REG_DX)
            self.reg(X.UC_X86_REG_AX, self.position & 0xFFFF)
            self.reg(X.UC_X86_REG_DX, self.position >> 16)
            self.carry(False)
        elif ah in (0x25, 0x43, 0x3E, 0x09):
            self.carry(False)
        elif ah == 0x4C:
            self.stop("the program ended with code %d" % (ax & 0xFF))
        else:
            self.stop("INT 21h AX=%04Xh is not answered here" % ax)

    def run(self):
        try:
            self.uc.emu_start(SEGMENT * 16 + 0x100, 0x1FFFFF, count=BUDGET)
        except UcError as error:
            self.fault = "the emulation stopped: %s at %04X" % (error, self.reg(X.UC_X86_REG_EIP))
        if self.counting is not None and not self.fault:
            self.fault = "the program did not come back to a key wait"


def functions(elf):
    """(addresses, names) of the program's functions, from its ELF file."""
    listing = subprocess.run(["nm", "-n", "-C", elf], capture_output=True, text=True).stdout
    found = []
    for line in listing.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "tTwW":
            found.append((int(parts[0], 16), parts[2]))
    return [a for a, _ in found], [n for _, n in found]


def picture_pixels(path):
    """The GIF file's first 64,000 palette indexes as Pillow decodes them, or None without Pillow."""
    try:
        from PIL import Image
    except ImportError:
        return None
    with Image.open(path) as image:
        return image.tobytes()[:PIXELS]


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    if X is None:
        print("DOS program, instructions counted: not measured, Unicorn (python3-unicorn) is not installed")
        return 0
    program = sys.argv[1]
    if not os.path.exists(program):
        print("DOS program, instructions counted: not measured, %s was not built" % program)
        return 0
    dos = Dos(open(program, "rb").read())
    dos.run()
    print("\nThe DOS program, instructions counted in an emulated 80386 (string instructions by element)")
    if dos.fault:
        print("not measured: " + dos.fault)
        return 1
    picture = sum(dos.counts["picture"].values())
    reply = sum(dos.counts["reply"].values())
    print("%-32s %14d %10.1f per pixel" % ("space bar to the picture drawn", picture, picture / PIXELS))
    print("%-32s %14d" % ("Enter to the reply (a line)", reply))
    if len(sys.argv) > 3:
        expected = picture_pixels(sys.argv[3])
        if expected is None:
            print("the picture is not checked: Pillow (python3-pil) is not installed")
        elif dos.framebuffer != expected:
            print("FAULT: the framebuffer at the greeting is not the picture")
            return 1
        else:
            print("the framebuffer at the greeting is the picture, pixel for pixel, as Pillow decodes it "
                  "(the firmware's text over it is not drawn here)")
    if len(sys.argv) > 2:
        addresses, names = functions(sys.argv[2])
        for stretch in ("picture", "reply"):
            by = collections.Counter()
            for address, count in dos.counts[stretch].items():
                i = bisect.bisect_right(addresses, address) - 1
                name = names[i].replace("(anonymous namespace)::", "") if i >= 0 else "?"
                by[name.split("(")[0]] += count
            total = sum(by.values())
            print("  %s, the functions that take most: " % stretch +
                  ", ".join("%s %.0f %%" % (name, 100.0 * n / total) for name, n in by.most_common(4)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
