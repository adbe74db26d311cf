#!/usr/bin/env python3
"""The program offered through OpenSSH, as the README shows: Debian's sshd,
started by the test on 127.0.0.1 and a free port with a host key, a
configuration and an authorized key of its own (nothing in /etc is read or
changed), the program as the forced command of a Match block; sessions
through Debian's ssh client with -tt and TERM=xterm-256color.

One session holds a whole conversation; then sessions from clients on ptys
of the test's own, whose window-size messages carry odd cell shapes, each
reach the farewell using little CPU (the program's, as its forced command's
wrapper reads it); then 20 sessions at once (or --sessions N: 300 is a long
run, outside `make test`) each reach the farewell with the right count. The
server is ended by its pid.

The session's user is the test's own: as root, sshd runs with privilege
separation (it needs /run/sshd, which the test makes where the system has
not yet); as another user, sshd serves that user alone.

usage: ssh_test.py PROGRAM [--sessions N]
"""
import os
import pwd
import re
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_terminal_test import PROMPT_LINE, Failure, PtyProgram, count_line, expect  # noqa: E402
from terminal_answers_test import MOST_CPU_SECONDS, ODD_SHAPES, type_long_line  # noqa: E402
from harness import poll  # noqa: E402  (tests/support, on the path through tmux_terminal_test)

SESSIONS = 20
WAIT_SECONDS = 60
PACING_SECONDS = 5
SSHD = "/usr/sbin/sshd"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    def __init__(self, program, folder, sessions):
        self.folder = folder
        self.port = free_port()
        self.user = pwd.getpwuid(os.getuid()).pw_name
        host_key = os.path.join(folder, "host_key")
        self.client_key = os.path.join(folder, "client_key")
        for key in (host_key, self.client_key):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key], check=True, timeout=30)
        authorized = os.path.join(folder, "authorized_keys")
        shutil.copy(self.client_key + ".pub", authorized)
        os.chmod(authorized, 0o600)
        # The forced command: the program, then its CPU time (the shell's
        # children's, by `times`) in a file of the session's own, which
        # shows whole (a rename) so that a test that sees it can read it.
        wrapper = os.path.join(folder, "forced_command")
        with open(wrapper, "w") as f:
            f.write(f"""#!/bin/sh
'{program}'
status=$?
times > '{folder}/part.'$$
mv '{folder}/part.'$$ '{folder}/cpu.'$$
exit $status
""")
        os.chmod(wrapper, 0o755)
        if os.getuid() == 0 and not os.path.isdir("/run/sshd"):
            os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        config = os.path.join(folder, "sshd_config")
        with open(config, "w") as f:
            f.write(f"""ListenAddress 127.0.0.1:{self.port}
HostKey {host_key}
PidFile none
AuthorizedKeysFile {authorized}
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
MaxStartups {sessions + 10}
LogLevel ERROR
Match User {self.user}
    ForceCommand {wrapper}
    PermitTTY yes
    AllowTcpForwarding no
    AllowAgentForwarding no
    X11Forwarding no
    PermitTunnel no
    PermitUserRC no
""")
        self.log = open(os.path.join(folder, "sshd.log"), "w+")
        self.process = subprocess.Popen([SSHD, "-D", "-e", "-f", config], stdout=self.log, stderr=self.log)
        if not poll(self.listening, WAIT_SECONDS):
            raise Failure("sshd does not listen")

    def listening(self):
        if self.process.poll() is not None:
            raise Failure(f"sshd ended at once: {self.log_text()}")
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def client(self, index):
        """The ssh client's command line for session `index`."""
        known = os.path.join(self.folder, f"known_hosts_{index}")
        return ["ssh", "-F", "/dev/null", "-tt", "-p", str(self.port), "-i", self.client_key, "-o", "IdentitiesOnly=yes",
                "-o", "StrictHostKeyChecking=no", "-o", f"UserKnownHostsFile={known}", "-o", "BatchMode=yes",
                "-o", "LogLevel=ERROR", f"{self.user}@127.0.0.1"]

    def cpu_files(self):
        return {name for name in os.listdir(self.folder) if name.startswith("cpu.")}

    def cpu_of(self, name):
        """The user and system seconds that `times` wrote for the program."""
        with open(os.path.join(self.folder, name)) as f:
            lines = f.read().splitlines()
        times = re.findall(r"(\d+)m([\d.]+)s", lines[-1])
        return sum(int(m) * 60 + float(sec) for m, sec in times)

    def log_text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class Session:
    """One ssh client with -tt: keys in through a pipe, the terminal's bytes out."""

    def __init__(self, server, index):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "COLORTERM",
                                                                  "SSH_AUTH_SOCK")}
        env["TERM"] = "xterm-256color"
        self.process = subprocess.Popen(server.client(index), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env)
        self.received = bytearray()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        while True:
            chunk = self.process.stdout.read1(65536)
            if not chunk:
                return
            with self.lock:
                self.received.extend(chunk)

    def text(self):
        with self.lock:
            return bytes(self.received)

    def wait_for(self, what, data):
        def arrived():
            if data in self.text():
                return True
            if self.process.poll() is not None:
                # ssh is gone; its last bytes may still be on their way to the reader.
                self.reader.join(timeout=WAIT_SECONDS)
                if data in self.text():
                    return True
                raise Failure(f"no {what} before ssh ended: {self.text()[-300:]!r} {self.process.stderr.read()!r}")
            return False

        if not poll(arrived, WAIT_SECONDS):
            raise Failure(f"no {what}: {self.text()[-300:]!r} {self.process.stderr.read() if self.process.poll() is not None else b''!r}")

    def type(self, keys):
        self.process.stdin.write(keys)
        self.process.stdin.flush()

    def conversation(self, lines):
        """Title, the lines, bye; the farewell's count."""
        self.wait_for("title screen", PROMPT_LINE.encode())
        self.type(b" ")
        self.wait_for("greeting", b"Tovik!")
        for line in lines:
            before = len(self.text())
            self.type(line + b"\r")
            # Typed as a user types, once something of the line has come back; for a few seconds at
            # most: beside a busy machine a line at times stays in the ssh path until the next keys come
            # (the program meanwhile waits for a key, all it wrote taken and nothing unread), and the
            # farewell's count below tells whether every line arrived.
            poll(lambda: len(self.text()) != before, PACING_SECONDS)
        self.type(b"bye\r")
        self.wait_for("farewell", count_line(len(lines) + 1).encode())
        try:
            self.process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("the session does not end with the program")
        expect(self.process.returncode == 0, f"ssh ends with 0, not {self.process.returncode}")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.reader.join(timeout=5)


def odd_shapes(server):
    """A client on a pty of its own for each odd cell shape: its window-size
    message carries the shape's pixels; a line of 40 letters and its reply,
    then the farewell, within the CPU bound."""
    for index, (name, columns, rows, pixels, _) in enumerate(ODD_SHAPES):
        before = server.cpu_files()
        run = PtyProgram(server.client(1000 + index), columns, rows, settings={"TERM": "xterm-256color"},
                         cell_pixels=pixels)
        try:
            run.read_until(lambda data: PROMPT_LINE.encode() in data, f"{name}: the title screen")
            run.write(b" ")
            run.read_until(lambda data: b"Tovik!" in data, f"{name}: the greeting", quiet_seconds=0.3)
            type_long_line(run)
            run.write(b"bye\r")
            expect(run.wait() == 0, f"{name}: ssh ends with 0")
            expect(count_line(2).encode() in bytes(run.received), f"{name}: the farewell with its count")
        finally:
            run.close()
        written = poll(lambda: server.cpu_files() - before, WAIT_SECONDS) or set()
        expect(len(written) == 1, f"{name}: the forced command's CPU time")
        cpu = server.cpu_of(written.pop())
        print(f"ssh, {name} {columns}x{rows} cell {pixels}: farewell, {cpu:.2f} s CPU")
        expect(cpu < MOST_CPU_SECONDS, f"ssh, {name}: {cpu:.2f} s of CPU")


def main():
    args = sys.argv[1:]
    sessions = SESSIONS
    if len(args) == 3 and args[1] == "--sessions" and args[2].isdigit():
        sessions = int(args[2])
        args = args[:1]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(args[0])
    for tool in (SSHD, "ssh", "ssh-keygen"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed (tools/install_deps.sh test installs openssh-server and "
                  "openssh-client)")
            return 0
    folder = tempfile.mkdtemp(prefix="chatterlode-ssh-")
    os.chmod(folder, 0o755)
    server = None
    try:
        # Three pipes a session, and each client's own.
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if soft < 8 * sessions + 64:
            resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8 * sessions + 64), hard))
        server = Server(program, folder, sessions)
        # One whole conversation.
        session = Session(server, 0)
        try:
            session.conversation([b"hello", b"how are you", b"Vomelius"])
            expect(b"\x1b[?1049h" in session.text() and b"\x1b[?1049l" in session.text(),
                   "the alternate screen taken and given back")
            # No locale travels with the session: UTF-8 all the same, and
            # with no answer from this client, 256 colours.
            expect(b"\xe2\x96\x80" in session.text(), "the picture in UTF-8 half blocks")
            expect(b"48;5;" in session.text() and b"48;2;" not in session.text(), "the picture in 256 colours")
        finally:
            session.close()
        odd_shapes(server)
        # Many at once, each with its own number of lines.
        count = sessions
        sessions = [Session(server, i + 1) for i in range(count)]
        failures = []

        def talk(index, session):
            try:
                session.conversation([b"line %d" % n for n in range(index % 4 + 1)])
            except Failure as failure:
                failures.append(f"session {index}: {failure}")

        threads = [threading.Thread(target=talk, args=(i, s)) for i, s in enumerate(sessions)]
        started = time.monotonic()
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(timeout=WAIT_SECONDS * 2 + count * 0.2)
        elapsed = time.monotonic() - started
        for session in sessions:
            session.close()
        expect(not failures, "; ".join(failures))
        print(f"{count} sessions at once, each to its farewell, in {elapsed:.1f} s")
    except Failure as failure:
        print(f"FAIL ssh: {failure}" + (f"\nsshd: {server.log_text()}" if server else ""), file=sys.stderr)
        return 1
    finally:
        if server:
            server.close()
        shutil.rmtree(folder, ignore_errors=True)
    print("ok ssh")
    return 0


if __name__ == "__main__":
    sys.exit(main())
