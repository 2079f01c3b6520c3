#!/usr/bin/python3
"""The update check of the real program against a local HTTPS server that the
system trusts, as a real update server would be trusted.

usage: test_updates.py ROAMWISE VERSION

VERSION is the program's version, which the request names. In a private mount
namespace, a throw-away certificate authority joins a copy of the system's store
(update-ca-certificates into a copy of /etc/ssl/certs, bound over it): the
program is given no authority of its own. Its updateHost is the local server on
127.0.0.1; each scene is a fresh start with a home of its own:

1. The server names a newer version, with a note full of line breaks, a terminal
   escape and a right-to-left override: LatestVersion turns to that version, the
   request carries id, v, lang and os and the headers the documentation lists (no
   more: a desktop in German sends "en" as the program's language), and
   defaults.json keeps the version and the note without those characters.
2. The server names a hostile version (60,000 characters; one with an override):
   nothing of the answer is kept, LatestVersion stays empty, the program answers
   on the bus meanwhile. Its memory and the bus's answer time are printed.

Exit code 77 (skipped) where no mount namespace can be made.
"""

import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from test_shell import call, get, read_defaults, start, wait_exit, wait_ready
from xdesktop import CLOCK, check, libfaketime, rss_mib, run_test, wait_for

WHOLE_TEST_SECONDS = 200
NAMESPACE_FLAG = "ROAMWISE_UPDATES_NAMESPACE"
# The first check comes five seconds after launch; a slow machine may take longer
# to get there.
ANSWER_SECONDS = 60
# How long a refused answer is watched for anything of it to show.
WATCH_SECONDS = 3
CA_NAME = "roamwise-test-authority"

RLO = "\u202e"
NOTE_SENT = f"Faster\r\ncharts\u001b[2J \u2067and{RLO} gpj.exe\u2069"
NOTE_KEPT = "Faster charts[2J and gpj.exe"
# By their names in lower case, as Qt 6.8 sends them (names are case-insensitive).
HEADERS = {"host", "user-agent", "accept-language", "cache-control", "pragma", "connection",
           "accept-encoding"}
HOSTILE = [("60,000 characters", "9." + "1" * 59998),
           ("a right-to-left override", "9.9" + RLO)]


def namespace_command():
    """How this test enters a mount namespace of its own: as root directly,
    otherwise as root of a user namespace of its own."""
    command = ["unshare", "--mount", "--propagation", "private"]
    if os.getuid() != 0:
        command[1:1] = ["--user", "--map-root-user"]
    return command


def openssl(folder, *args):
    """openssl in folder, at a day before the program's clock, so that what it
    issues is valid on the program's day whatever today is."""
    env = dict(os.environ, LD_PRELOAD=libfaketime(), FAKETIME_DONT_FAKE_MONOTONIC="1",
               FAKETIME=f"{CLOCK.offset - 86400:+.3f}")
    done = subprocess.run(["openssl", *args], cwd=folder, env=env, capture_output=True,
                          text=True, timeout=60)
    check(done.returncode == 0, f"openssl {args[0]} failed:\n{done.stderr}")


def make_certificates(folder):
    """An authority and a certificate for 127.0.0.1 that it issued."""
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl(folder, "req", "-x509", *key, "-keyout", "ca.key", "-subj", f"/CN={CA_NAME}",
            "-days", "30", "-out", "ca.pem")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                "subjectAltName=IP:127.0.0.1\n")
    openssl(folder, "req", *key, "-keyout", "server.key", "-subj", "/CN=127.0.0.1",
            "-out", "server.csr")
    openssl(folder, "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "30", "-extfile", "server.ext", "-out", "server.pem")


def trust_in_system_store(folder):
    """The authority in the system's store, for this namespace only: a copy of
    /etc/ssl/certs with it added, as update-ca-certificates adds an
    administrator's authority, bound over the original. Qt looks authorities up
    in that hashed folder; the bundle beside it is made too."""
    certs = os.path.join(folder, "certs")
    local = os.path.join(folder, "local")
    no_hooks = os.path.join(folder, "hooks")
    check(os.path.isdir("/etc/ssl/certs"), "no /etc/ssl/certs (apt install ca-certificates)")
    shutil.copytree("/etc/ssl/certs", certs, symlinks=True)
    os.makedirs(local)
    os.makedirs(no_hooks)
    shutil.copy(os.path.join(folder, "ca.pem"), os.path.join(local, CA_NAME + ".crt"))
    # No hooks: they would write other stores (Java's) outside the copy.
    done = subprocess.run(["update-ca-certificates", "--etccertsdir", certs,
                           "--localcertsdir", local, "--hooksdir", no_hooks],
                          capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, f"update-ca-certificates failed:\n{done.stdout}{done.stderr}")
    done = subprocess.run(["mount", "--bind", certs, "/etc/ssl/certs"], capture_output=True,
                          text=True)
    check(done.returncode == 0, f"cannot bind the store over /etc/ssl/certs: {done.stderr}")
    # The store as any program here now reads it, by hash.
    done = subprocess.run(["openssl", "verify", "-no_check_time", "-CApath", "/etc/ssl/certs",
                           os.path.join(folder, "server.pem")], capture_output=True, text=True)
    check(done.returncode == 0, f"the store does not trust the test's server:\n{done.stdout}"
                                f"{done.stderr}")
    with open("/etc/ssl/certs/ca-certificates.crt") as f:
        bundle = f.read()
    with open(os.path.join(folder, "ca.pem")) as f:
        check(f.read().strip() in bundle, "the authority is not in the bundle")


class UpdateServer:
    """An HTTPS server on 127.0.0.1 answering every request with answer (bytes)
    and noting each request (path, query items, headers)."""

    def __init__(self, folder):
        self.answer = b"{}"
        self.requests = []
        self.answered = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                parsed = urllib.parse.urlsplit(self.path)
                headers = {name.lower(): value for name, value in self.headers.items()}
                server.requests.append((parsed.path, urllib.parse.parse_qsl(parsed.query),
                                        headers))
                body = server.answer
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body)
                self.wfile.flush()
                server.answered.set()

            def log_message(self, *_):
                pass

        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.socket = tls.wrap_socket(self.httpd.socket, server_side=True)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def host(self):
        return f"127.0.0.1:{self.httpd.server_address[1]}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def os_version():
    """VERSION_ID as the program sends it: major.minor."""
    version = "0"
    for path in ("/etc/os-release", "/usr/lib/os-release"):
        if os.path.exists(path):
            with open(path) as f:
                for line in f:
                    if line.startswith("VERSION_ID="):
                        version = line.split("=", 1)[1].strip().strip("\"'")
            break
    parts = (version.split(".") + ["0", "0"])[:2]
    return ".".join(str(int(p)) if p.isdigit() else "0" for p in parts)


def launch(desktop, roamwise, server, home, answer):
    env = desktop.program_env(home)
    folder = os.path.join(env["XDG_CONFIG_HOME"], "Roamwise")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "defaults.json"), "w") as f:
        json.dump({"lang": "en", "loginItemAutoSet": True, "updateHost": server.host()}, f)
    server.answer = json.dumps(answer).encode()
    server.answered.clear()
    server.requests.clear()
    env["LANGUAGE"] = "de:fr"
    program = start(desktop, roamwise, home, home, env)
    wait_ready(desktop, program)
    return program


def newer_version(desktop, roamwise, version, server):
    home = "found"
    latest = "9.9.1"
    url = f"https://{server.host()}/dl/{latest}.zip"
    program = launch(desktop, roamwise, server, home,
                     {"latest": latest, "note": NOTE_SENT, "url": url})
    started = time.monotonic()
    wait_for("LatestVersion from the update server",
             lambda: get(desktop, "LatestVersion") == latest, ANSWER_SECONDS)
    found = time.monotonic() - started

    check(len(server.requests) == 1, f"{len(server.requests)} requests")
    path, items, headers = server.requests[0]
    check(path == "/api/ping.php", f"asked for {path}")
    names = [name for name, _ in items]
    check(names == ["id", "v", "lang", "os"], f"query items {items}")
    values = dict(items)
    check(values["v"] == version and values["lang"] == "en" and values["os"] == os_version(),
          f"query items {items}")
    # Every header, as the documentation lists them; the desktop's languages stay home.
    check(set(headers) == HEADERS, f"headers {headers}")
    check(headers["user-agent"] == f"Roamwise/{version}" and headers["accept-language"] == "en",
          f"headers {headers}")

    call(desktop, "Quit")
    wait_exit(program, "Quit after the answer")
    saved = read_defaults(desktop, home)
    check(saved.get("installID") == values["id"], f"installID {saved.get('installID')!r} "
                                                   f"but {values['id']!r} was sent")
    check(saved.get("latestVersion") == latest, f"latestVersion {saved.get('latestVersion')!r}")
    check(saved.get("latestNote") == NOTE_KEPT, f"latestNote {saved.get('latestNote')!r}")
    # At the program's clock, not the machine's.
    check(abs(saved.get("pingAt", 0) - CLOCK.time()) < WHOLE_TEST_SECONDS,
          f"pingAt {saved.get('pingAt')} at {CLOCK.time():.0f}")
    return [f"trusted through the system's store: {latest} found {found:.1f} s after launch "
            f"(the first check is at 5 s), note kept as {NOTE_KEPT!r}"]


def hostile_version(desktop, roamwise, server, name, latest):
    home = "hostile-" + str(len(latest))
    program = launch(desktop, roamwise, server, home, {"latest": latest, "note": "Hostile"})
    check(server.answered.wait(ANSWER_SECONDS), f"{name}: no request within {ANSWER_SECONDS} s")
    # Watched for a while: a kept answer shows on the bus within moments.
    longest = 0.0
    deadline = time.monotonic() + WATCH_SECONDS
    while time.monotonic() < deadline:
        asked = time.monotonic()
        shown = get(desktop, "LatestVersion")
        longest = max(longest, time.monotonic() - asked)
        check(shown == "", f"{name}: LatestVersion {shown[:40] if shown else shown!r}"
                           f"{'…' if shown and len(shown) > 40 else ''}")
        time.sleep(0.1)
    memory = rss_mib(program.pid)
    call(desktop, "Quit")
    wait_exit(program, f"Quit after {name}")
    saved = read_defaults(desktop, home)
    kept = sorted(k for k in ("latestVersion", "latestNote", "pingAt", "pingVersion") if k in saved)
    check(not kept, f"{name}: kept {kept}")
    check(len(server.requests) == 1, f"{name}: {len(server.requests)} requests")
    return [f"latest of {name}: nothing kept, LatestVersion empty; {memory:.0f} MiB resident, "
            f"the bus answered within {longest * 1000:.0f} ms"]


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    if os.environ.get(NAMESPACE_FLAG) != "1":
        probe = subprocess.run(namespace_command() + ["true"], capture_output=True, text=True)
        if probe.returncode != 0:
            print(f"SKIP: no mount namespace here: {probe.stderr.strip()}")
            return 77
        os.environ[NAMESPACE_FLAG] = "1"
        os.execvp("unshare", namespace_command() + [sys.executable, *sys.argv])
    roamwise = os.path.abspath(sys.argv[1])
    version = sys.argv[2]
    began = time.monotonic()

    def scenes(desktop):
        folder = tempfile.mkdtemp(prefix="roamwise-tls-", dir=desktop.dir)
        make_certificates(folder)
        trust_in_system_store(folder)
        server = UpdateServer(folder)
        try:
            notes = newer_version(desktop, roamwise, version, server)
            for name, latest in HOSTILE:
                notes += hostile_version(desktop, roamwise, server, name, latest)
        finally:
            server.close()
        return notes + [f"in {time.monotonic() - began:.0f} s"]

    return run_test("e2e updates", WHOLE_TEST_SECONDS, scenes)


if __name__ == "__main__":
    sys.exit(main())
