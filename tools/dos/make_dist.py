#!/usr/bin/env python3
"""Makes the DOS program's archive: CHATTER.COM, README.TXT in code page 852
with CR LF line ends, and DOSBOX.CONF (CR LF too), which starts the program;
every entry unpacks with mode 0644.

usage: make_dist.py CHATTER.COM DIST-FOLDER ARCHIVE.zip
DIST-FOLDER holds README.TXT and DOSBOX.CONF written in UTF-8 with LF ends.
"""
import os
import sys
import zipfile


def dos_text(path, encoding):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode(encoding)


def main():
    program, folder, archive = sys.argv[1:4]
    with open(program, "rb") as f:
        com = f.read()
    members = [
        ("CHATTER.COM", com),
        ("README.TXT", dos_text(os.path.join(folder, "README.TXT"), "cp852")),
        ("DOSBOX.CONF", dos_text(os.path.join(folder, "DOSBOX.CONF"), "ascii")),
    ]
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o100644 << 16  # a regular file anyone may read: rw-r--r--
            info.create_system = 3  # the mode is a Unix one
            z.writestr(info, data)
    os.replace(partial, archive)
    print(f"{archive}: " + ", ".join(f"{name} {len(data)} bytes" for name, data in members))


if __name__ == "__main__":
    main()
