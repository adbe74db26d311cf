#!/usr/bin/python3
"""The installed program and its Debian package: `cmake --install` into a
scratch prefix and `cpack -G DEB` into a scratch directory, then what each
put there: the program with its picture, the window module, the desktop
entry, the icons, the manual page, the copyright file and the changelog; the
package stripped and passing lintian and desktop-file-validate, its program
still carrying its picture. The install's manifest names every file it put
there, and the `uninstall` target (`make uninstall`) leaves none behind.

  install_e2e.py BUILD_DIRECTORY
"""

import gzip
import os
import subprocess
import sys
import tempfile

from PIL import Image

FILES = [
    "games/chatterlode",
    "share/applications/chatterlode.desktop",
    "share/icons/hicolor/64x64/apps/chatterlode.png",
    "share/icons/hicolor/256x256/apps/chatterlode.png",
    "share/man/man6/chatterlode.6.gz",
    "lib/games/chatterlode/chatterlode-window.so",
    "share/doc/chatterlode/copyright",
    "share/doc/chatterlode/changelog.gz",
]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(*args, **kwargs):
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=240, **kwargs)
    check(result.returncode == 0, "%s failed:\n%s%s" % (" ".join(args), result.stdout, result.stderr))
    return result.stdout


def check_tree(prefix, what, installed_at):
    for path in FILES:
        check(os.path.isfile(os.path.join(prefix, path)), f"{what}: {path} is missing")

    # The program still carries its picture: headless, a space and "bye"
    # reach the graphics mode and the farewell.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    result = subprocess.run([os.path.join(prefix, FILES[0])], input=b" bye\r", capture_output=True,
                            env=env, timeout=30)
    out = result.stdout.decode("utf-8", "replace")
    check(result.returncode == 0 and "== graphics" in out and "And a nice good bye to you too!" in out,
          f"{what}: the program did not reach its picture and farewell (exit {result.returncode}):\n{out[-2000:]}")

    entry = {}
    for line in open(os.path.join(prefix, FILES[1]), encoding="utf-8"):
        if "=" in line and not line.startswith("#"):
            key, value = line.rstrip("\n").split("=", 1)
            entry[key] = value
    for key, value in {"Type": "Application", "Name": "The Chatterlode ][", "Exec": installed_at + "/games/chatterlode",
                       "Icon": "chatterlode", "Terminal": "false"}.items():
        check(entry.get(key) == value, f"{what}: desktop entry {key}={entry.get(key)!r}, not {value!r}")

    for path, size in ((FILES[2], 64), (FILES[3], 256)):
        icon = Image.open(os.path.join(prefix, path))
        icon.load()
        check(icon.size == (size, size), f"{what}: {path} is {icon.size}")
        # Drawn from the picture, not the two-colour placeholder.
        colours = icon.convert("RGB").getcolors(maxcolors=size * size)
        check(len(colours) > 200, f"{what}: {path} has only {len(colours)} colours")

    page = gzip.open(os.path.join(prefix, FILES[4]), "rt", encoding="utf-8").read()
    check(page.startswith(".TH CHATTERLODE 6"), f"{what}: the manual page has no .TH line")
    rendered = subprocess.run(["man", "--warnings", "-l", "-Tutf8", os.path.join(prefix, FILES[4])],
                              capture_output=True, text=True, timeout=60)
    check(rendered.returncode == 0 and "chatterlode" in rendered.stdout and not rendered.stderr.strip(),
          f"{what}: man reports: {rendered.stderr.strip()}")


def files_under(folder):
    return sorted(os.path.join(root, name) for root, _, names in os.walk(folder) for name in names)


def install_and_uninstall(build, prefix):
    """Installs into `prefix`, checks it, and takes it all away again."""
    manifest = os.path.join(build, "install_manifest.txt")
    run("cmake", "--install", build, "--prefix", prefix)
    check_tree(prefix, "cmake --install", prefix)
    listed = sorted(open(manifest, encoding="utf-8").read().split())
    installed = files_under(prefix)
    check(listed == installed, "the install manifest is not what was installed: not listed "
          f"{sorted(set(installed) - set(listed))}, listed but absent {sorted(set(listed) - set(installed))}")
    run("cmake", "--build", build, "--target", "uninstall")
    left = files_under(prefix)
    check(not left, f"the uninstall left {left}")
    folders = [root for root, _, _ in os.walk(prefix) if os.path.basename(root) == "chatterlode"]
    check(not folders, f"the uninstall left the program's folders {folders}")


def main():
    build = sys.argv[1]
    # The build's own manifest (of an install of its user's) is given back afterwards.
    manifest = os.path.join(build, "install_manifest.txt")
    kept = open(manifest, "rb").read() if os.path.exists(manifest) else None
    try:
        with tempfile.TemporaryDirectory() as scratch:
            install_and_uninstall(build, os.path.join(scratch, "prefix"))

            packages = os.path.join(scratch, "packages")
            run("cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", packages)
            debs = [f for f in os.listdir(packages) if f.endswith(".deb")]
            check(len(debs) == 1, f"cpack made {debs}")
            deb = os.path.join(packages, debs[0])
            # Debian's checks, all of their tags shown: none may be given.
            report = subprocess.run(["lintian", "--pedantic", "--display-info", deb],
                                    capture_output=True, text=True, timeout=240)
            tags = [line for line in report.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
            check(report.returncode == 0 and not tags, "lintian:\n" + "\n".join(tags) + report.stderr)
            fields = run("dpkg-deb", "-f", deb, "Package", "Section", "Depends")
            check("Package: chatterlode" in fields and "Section: games" in fields and "libsdl2" in fields,
                  f"package fields:\n{fields}")
            listing = run("dpkg-deb", "-c", deb)
            for path in FILES:
                check(f"./usr/{path}" in listing, f"the package lacks /usr/{path}")
            unpacked = os.path.join(scratch, "unpacked")
            run("dpkg-deb", "-x", deb, unpacked)
            check_tree(os.path.join(unpacked, "usr"), "the .deb", "/usr")
            for path in (FILES[0], FILES[5]):
                described = run("file", "-b", os.path.join(unpacked, "usr", path))
                check(", stripped" in described, f"the .deb's {path} is not stripped: {described}")
            run("desktop-file-validate", os.path.join(unpacked, "usr", FILES[1]))
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        return 1
    finally:
        if kept is not None:
            with open(manifest, "wb") as out:
                out.write(kept)
        elif os.path.exists(manifest):
            os.remove(manifest)
    print("ok: install, uninstall and package")
    return 0


if __name__ == "__main__":
    sys.exit(main())
