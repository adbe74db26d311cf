#!/usr/bin/env python3
"""The core reaches a platform only through the seam.

Every file of the core (app, replies, hw, picture and the seam's own
headers; unit tests aside) may include the compiler's freestanding headers
<stdint.h> and <stddef.h>, the seam ("platform/services.h",
"platform/text255.h", "platform/picture_record.h") and other core files by their folder ("picture/..."),
and nothing else: no host header, no system header, no path that climbs out.
Prints each offending line and exits 1 if there is one.
"""
import os
import re
import sys

CORE_FOLDERS = ("app", "replies", "hw", "picture")
SEAM = ("platform/services.h", "platform/text255.h", "platform/picture_record.h")
SYSTEM_ALLOWED = ("stdint.h", "stddef.h")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def core_files(src):
    for folder in CORE_FOLDERS:
        for name in sorted(os.listdir(os.path.join(src, folder))):
            if name.endswith((".h", ".cpp")) and not name.endswith("_tests.cpp"):
                yield os.path.join(folder, name)
    yield from SEAM


def faults(src, relative):
    with open(os.path.join(src, relative), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            if kind == "<":
                ok = target in SYSTEM_ALLOWED
            else:
                ok = target in SEAM or (
                    target.split("/")[0] in CORE_FOLDERS and ".." not in target.split("/")
                    and os.path.isfile(os.path.join(src, target)))
            if not ok:
                yield f"{relative}:{number}: {line.strip()}"


def main():
    src = sys.argv[1]
    found = [fault for relative in core_files(src) for fault in faults(src, relative)]
    for fault in found:
        print("outside the seam:", fault)
    print(f"checked the core's includes: {len(found)} outside the seam")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
