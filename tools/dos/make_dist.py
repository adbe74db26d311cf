#!/usr/bin/env python3
"""Makes the DOS program's archive: CHATTER.COM; README.TXT and DOSBOX.CONF
with CR LF line ends, in ASCII, so that DOS and a modern host both read them;
and DOSBOX.SH, the host's shell launcher, with LF ends. Every entry unpacks
with mode 0644 but the launcher, 0755.

usage: make_dist.py CHATTER.COM DIST-FOLDER ARCHIVE.zip
DIST-FOLDER holds README.TXT, DOSBOX.CONF and DOSBOX.SH with LF ends.
"""
import os
import sys
import zipfile


def text(path, line_end):
    with open(path, encoding="utf-8") as f:
        content = f.read().replace("\r\n", "\n")
    try:
        return content.replace("\n", line_end).encode("ascii")
    except UnicodeEncodeError as error:
        line = content.count("\n", 0, error.start) + 1
        sys.exit(f"make_dist.py: {path}, line {line}: {content[error.start]!r} is not ASCII, "
                 "which both DOS and a modern host read alike")


def main():
    program, folder, archive = sys.argv[1:4]
    with open(program, "rb") as f:
        com = f.read()
    members = [
        ("CHATTER.COM", com, 0o644),
        ("README.TXT", text(os.path.join(folder, "README.TXT"), "\r\n"), 0o644),
        ("DOSBOX.CONF", text(os.path.join(folder, "DOSBOX.CONF"), "\r\n"), 0o644),
        ("DOSBOX.SH", text(os.path.join(folder, "DOSBOX.SH"), "\n"), 0o755),
    ]
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data, mode in members:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = (0o100000 | mode) << 16  # a regular file with a Unix mode
            info.create_system = 3  # the mode is a Unix one
            z.writestr(info, data)
    os.replace(partial, archive)
    print(f"{archive}: " + ", ".join(f"{name} {len(data)} bytes" for name, data, _ in members))


if __name__ == "__main__":
    main()
