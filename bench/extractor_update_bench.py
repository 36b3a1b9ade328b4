#!/usr/bin/env python3
"""Measures whether an update of the extractor holds up analyses; run by hand:

    python3 bench/extractor_update_bench.py build/app/polvane-service

A release of 3 MB (a zipapp that reports a newer version, with incompressible
filler) and its SHA2-256SUMS are served on loopback at RATE bytes a second.
Each trial starts the service twice, each time with a fresh data folder: once
with --no-update, once with the mirror as its update source, so that its
background update downloads the release while the analyses run. The same
analysis (the system's yt-dlp on a page with a short video, a fresh address
each time so that no answer is reused) is timed in both; every analysis of
the second kind must end while the download is still under way. Passes when
the median answer during the update is within 10 % of the median without one.
"""
import hashlib
import http.server
import os
import random
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zipapp

RELEASE_BYTES = 3 << 20
RATE = 64 << 10  # bytes a second: the download takes about 48 s
TRIALS = 3
ANALYSES = 3  # per service and trial


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def encoded(address):
    return "".join("%%%02X" % b for b in address.encode())


def ask(port, address):
    url = "http://127.0.0.1:%d/parse.php?flag=&format=&kw=%s" % (port, encoded(address))
    with urllib.request.urlopen(url, timeout=120) as answer:
        return answer.read()


def make_release(folder):
    source = os.path.join(folder, "source")
    os.makedirs(source)
    with open(os.path.join(source, "__main__.py"), "w") as main:
        main.write("import sys\nif '--version' in sys.argv:\n    print('2099.01.01')\n")
    with open(os.path.join(source, "filler.bin"), "wb") as filler:
        filler.write(random.Random(7).randbytes(RELEASE_BYTES))
    release = os.path.join(folder, "yt-dlp")
    zipapp.create_archive(source, release, interpreter="/usr/bin/env python3")
    with open(release, "rb") as file:
        data = file.read()
    return data, "%s  yt-dlp\n" % hashlib.sha256(data).hexdigest()


class Mirror:
    """Serves SHA2-256SUMS and yt-dlp, the release at RATE; counts what it sent."""

    def __init__(self, release, sums):
        mirror = self
        self.lock = threading.Lock()
        self.downloads_begun = 0
        self.downloads_ended = 0

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path.endswith("/SHA2-256SUMS"):
                    body = sums.encode()
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                if not self.path.endswith("/yt-dlp"):
                    self.send_error(404)
                    return
                with mirror.lock:
                    mirror.downloads_begun += 1
                self.send_response(200)
                self.send_header("Content-Length", str(len(release)))
                self.end_headers()
                start = time.monotonic()
                sent = 0
                try:
                    while sent < len(release):
                        time.sleep(max(0.0, start + sent / RATE - time.monotonic()))
                        piece = release[sent:sent + 16384]
                        self.wfile.write(piece)
                        sent += len(piece)
                except OSError:
                    pass
                with mirror.lock:
                    mirror.downloads_ended += 1

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = "http://127.0.0.1:%d/download/" % self.server.server_address[1]

    def state(self):
        with self.lock:
            return self.downloads_begun, self.downloads_ended


def start_service(program, data, *extra):
    port = free_port()
    environment = dict(os.environ, XDG_DATA_HOME=data)
    environment.pop("POLVANE_EXTRACTOR_UPDATES", None)
    # The analysed page is on loopback, which a TCP service refuses by default.
    service = subprocess.Popen([program, "--listen", "127.0.0.1:%d" % port, "--allow-private-targets", *extra],
                               env=environment,
                               stderr=subprocess.DEVNULL)
    for _ in range(1000):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
            return service, port
        except OSError:
            time.sleep(0.01)
    raise SystemExit("the service did not start")


def cpu_ms(pid):
    """The process's own CPU time (user and system, its children not counted)."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def timed_analyses(port, base, tag, during=None):
    times = []
    for n in range(ANALYSES):
        start = time.perf_counter()
        answer = ask(port, "%s/page.html?%s=%d" % (base, tag, n))
        times.append(time.perf_counter() - start)
        assert b"clip.mp4" in answer, answer
        if during is not None and not during():
            raise SystemExit("the download ended before the analyses did: lower RATE")
    return times


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/app/polvane-service"
    work = tempfile.mkdtemp(prefix="polvane-update-bench-")
    try:
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=duration=2:size=160x120:rate=10", "-f", "lavfi", "-i", "sine=duration=2",
                        "-c:v", "libx264", "-c:a", "aac", "-shortest", os.path.join(work, "clip.mp4")], check=True)
        with open(os.path.join(work, "page.html"), "w") as page:
            page.write('<html><head><title>Bench</title></head><body><video src="/clip.mp4"></video></body></html>')
        handler = lambda *a, **k: http.server.SimpleHTTPRequestHandler(*a, directory=work, **k)
        http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
        site = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=site.serve_forever, daemon=True).start()
        base = "http://127.0.0.1:%d" % site.server_address[1]

        release, sums = make_release(os.path.join(work, "release"))
        mirror = Mirror(release, sums)
        print("release: %.1f MB served at %d KB/s" % (len(release) / 1048576, RATE >> 10))

        quiet, updating = [], []
        quiet_cpu, updating_cpu = 0.0, 0.0
        for trial in range(TRIALS):
            data = os.path.join(work, "quiet-%d" % trial)
            service, port = start_service(program, data, "--no-update")
            try:
                start_cpu = cpu_ms(service.pid)
                quiet += timed_analyses(port, base, "quiet%d" % trial)
                quiet_cpu += cpu_ms(service.pid) - start_cpu
            finally:
                service.terminate()
                service.wait()

            data = os.path.join(work, "updating-%d" % trial)
            begun, ended = mirror.state()
            service, port = start_service(program, data, "--update-source", mirror.base)
            try:
                while mirror.state()[0] == begun:
                    time.sleep(0.01)
                start_cpu = cpu_ms(service.pid)
                updating += timed_analyses(port, base, "updating%d" % trial,
                                           during=lambda: mirror.state()[1] == ended)
                updating_cpu += cpu_ms(service.pid) - start_cpu
                while mirror.state()[1] == ended:
                    time.sleep(0.1)
                link = os.path.join(data, "polvane", "extractor", "yt-dlp")
                for _ in range(300):
                    if os.path.islink(link):
                        break
                    time.sleep(0.1)
                installed = os.path.islink(link)
            finally:
                service.terminate()
                service.wait()
            print("trial %d: no update %s ms; during the download %s ms; copy installed afterwards: %s"
                  % (trial + 1, " ".join("%.0f" % (t * 1000) for t in quiet[-ANALYSES:]),
                     " ".join("%.0f" % (t * 1000) for t in updating[-ANALYSES:]), "yes" if installed else "NO"))

        q, u = statistics.median(quiet), statistics.median(updating)
        change = (u - q) / q * 100
        print("no update:          median %.0f ms (min %.0f, max %.0f) over %d"
              % (q * 1000, min(quiet) * 1000, max(quiet) * 1000, len(quiet)))
        print("during the update:  median %.0f ms (min %.0f, max %.0f) over %d"
              % (u * 1000, min(updating) * 1000, max(updating) * 1000, len(updating)))
        print("difference:         %+.1f %% (allowed +10 %%): %s" % (change, "PASS" if change <= 10 else "FAIL"))
        print("the service's own CPU time over the analyses: %.0f ms with no update, %.0f ms during the download"
              % (quiet_cpu, updating_cpu))
        return 0 if change <= 10 else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
