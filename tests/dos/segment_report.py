#!/usr/bin/env python3
"""How CHATTER.COM spends its one 64 KiB segment, from the linker's map and a
run in DOSBox: the bytes before the picture (code, read-only data, data, the
room left), the cleared data, the stack and its deepest use, the two picture
buffers and what stays free; and the largest parts of the code and data.

usage: segment_report.py DOSBOX CHATTER.COM KEYFEED.COM CHATTER.MAP BUILD.TXT REPORT.TXT
The DOSBox run (a whole conversation, so the decoder's tables are on the stack)
is left out, with a note, when DOSBox is not installed.
"""
import collections
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from harness import block_signature  # noqa: E402

PICTURE_GOAL = 13520  # the picture's offset that the program's format names
PARAGRAPH = 16
ARENA_HEADER = 16  # DOS's memory control block ahead of every block
# Room kept before the picture, so that a change to the core or a new compiler
# does not fail the link at once (less is noted, not failed: the link fails
# only past the picture's offset); and room kept below the deepest stack point
# for what a real PC's interrupt handlers push on the program's stack (the
# firmware's, a mouse driver's, a resident program's, a memory manager's).
IMAGE_ROOM = 2048
INTERRUPT_STACK = 2048


def read_map(path):
    sections, parts = {}, collections.Counter()
    symbols = {}
    current = None
    pending = None
    for line in open(path):
        m = re.match(r"^(\.\w+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)", line)
        if m:
            current = m.group(1)
            sections[current] = (int(m.group(2), 16), int(m.group(3), 16))
            continue
        m = re.match(r"^\s+0x([0-9a-f]+)\s+(__\w+) = ", line)
        if m:
            symbols[m.group(2)] = int(m.group(1), 16)
            continue
        m = re.match(r"^ (\.\S+)\s*$", line)
        if m:
            pending = m.group(1)
            continue
        m = re.match(r"^ (\.\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+\.o)$", line)
        if m and current in (".text", ".rodata", ".data"):
            name = os.path.basename(m.group(4))[:-2].replace(".cpp", "")
            parts[name] += int(m.group(3), 16)
        pending = None
    return sections, parts, symbols


def main():
    dosbox, program, harness, map_path, build_path, report_path = sys.argv[1:7]
    build = dict(line.strip().split("=", 1) for line in open(build_path) if "=" in line)
    offset, chunk, stack = int(build["picture_offset"]), int(build["chunk_bytes"]), int(build["stack_bytes"])
    sections, parts, symbols = read_map(map_path)
    size = lambda name: sections.get(name, (0, 0))[1]  # noqa: E731
    code, rodata, data = size(".text"), size(".rodata"), size(".data")
    bss_start, stack_top = symbols["__bss_start"], symbols["__stack_top"]
    bss = size(".bss")
    stack_bottom = stack_top - stack
    program_end = (stack_top + PARAGRAPH - 1) // PARAGRAPH * PARAGRAPH
    buffer = (chunk + PARAGRAPH - 1) // PARAGRAPH * PARAGRAPH
    buffers = 2 * (ARENA_HEADER + buffer)
    free = 0x10000 - program_end - buffers
    with open(program, "rb") as f:
        image = f.read()
    before = symbols["__image_end"] - 0x100  # code and data with the gaps that align them
    room = symbols["__seal"] - symbols["__image_end"]  # up to the seal, the last word before the picture
    lines = [
        f"CHATTER.COM: {before} bytes of code and data before the picture at {offset} "
        f"(the format's own offset, {PICTURE_GOAL}, is below what 16-bit code and data take, so this "
        f"build places it further in): code {code}, read-only data {rodata}, data {data}; "
        f"room before the picture {room}; the file is {len(image)} bytes with the picture.",
        f"The segment's 65536 bytes: PSP 256, code and data {offset}, cleared data {bss} "
        f"(from 0x{bss_start:04X}), stack {stack} (to 0x{stack_top:04X}), "
        f"two picture buffers of {chunk} bytes with their DOS headers {buffers}, free {free}.",
    ]
    if room < IMAGE_ROOM:
        lines.append(f"NOTE: less than {IMAGE_ROOM} bytes of room before the picture: "
                     "the next change of the core may not fit (the link then fails)")
    # The compiler's frame sizes (-fstack-usage): the three largest, as if on
    # one call path, and the firmware's and DOS's interrupts on top. Only the
    # objects that the map links count: a build folder keeps the files of a
    # source that has since gone.
    frames = []
    objects = os.path.join(os.path.dirname(map_path), "objects")
    for name in sorted(os.listdir(objects)) if os.path.isdir(objects) else []:
        if name.endswith(".su") and name[:-3].replace(".cpp", "") in parts:
            for line in open(os.path.join(objects, name)):
                fields = line.rstrip("\n").split("\t")
                if len(fields) >= 2 and fields[1].isdigit():
                    where = re.match(r"^.*?:\d+:\d+:(.*)$", fields[0])
                    function = (where.group(1) if where else fields[0]).split("(")[0].split()[-1]
                    frames.append((int(fields[1]), function))
    frames.sort(reverse=True)
    if frames:
        bound = sum(size for size, _ in frames[:3]) + INTERRUPT_STACK
        lines.append("Largest stack frames: " + ", ".join(f"{name} {size}" for size, name in frames[:3]) +
                     f"; with {INTERRUPT_STACK} for interrupts at most {bound} of {stack} bytes.")
        if bound > stack:
            lines.append("FAULT: the largest frames may not fit on the stack")
    if shutil.which(dosbox):
        keys = dosbox_run.host_keys_to_words(b" hello\rbye\r")
        run = dosbox_run.DosBox(dosbox, harness).run(program, keys)
        if run.memory and len(run.memory) == 0x10000:
            area = run.memory[stack_bottom:stack_top]
            used = len(area) - next((i for i, b in enumerate(area) if b), len(area))
            lines.append(f"Deepest stack use in a conversation: {used} of {stack} bytes; "
                         f"room below the deepest point for interrupt handlers {stack - used}.")
            if stack - used < INTERRUPT_STACK:
                lines.append(f"FAULT: less than {INTERRUPT_STACK} bytes below the deepest stack point")
        else:
            lines.append("The run in DOSBox left no memory dump: the stack's use is not measured.")
    else:
        lines.append("dosbox is not installed: the stack's use is not measured.")
    lines.append("Code and data by file: " + ", ".join(f"{name} {n}" for name, n in parts.most_common()))
    text = "\n".join(lines) + "\n"
    with open(report_path, "w") as f:
        f.write(text)
    sys.stdout.write(text)
    signature = block_signature()
    if image[offset:offset + len(signature)] != signature:
        sys.exit("CHATTER.COM: the picture block does not begin at its offset")
    if any(line.startswith("FAULT") for line in lines):
        sys.exit("CHATTER.COM: a margin of the segment ran out")
    if free < 0:
        sys.exit("CHATTER.COM: the buffers do not fit in the segment")


if __name__ == "__main__":
    main()
