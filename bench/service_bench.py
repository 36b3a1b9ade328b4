#!/usr/bin/env python3
"""Measures polvane-service on loopback; run by hand:

    python3 bench/service_bench.py build/app/polvane-service

1. One answer against running yt-dlp directly on the same page, alternately,
   each round on a fresh address so the service's cache is not used.
2. The same request again: the cached answer.
3. 50 concurrent requests for different pages with a stand-in extractor that
   takes one second: all answered, at most --jobs extractors alive at any
   time (sampled from /proc), and the service's resident memory over three
   such bursts.
"""
import http.server
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

JOBS = 2
ROUNDS = 7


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


def start_service(program, port, *extra):
    # The pages are served on loopback, which a TCP service refuses by default;
    # --no-update: a measurement never reaches for the internet.
    service = subprocess.Popen([program, "--listen", "127.0.0.1:%d" % port, "--allow-private-targets",
                                "--no-update", "--jobs", str(JOBS), *extra],
                               stderr=subprocess.DEVNULL)
    for _ in range(500):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
            return service
        except OSError:
            time.sleep(0.01)
    raise SystemExit("the service did not start")


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def alive_with(marker, parent):
    """Processes running the extractor: a scan of /proc, then a second look at
    each one found, so that one that ended while the scan went on (its slot
    already given to the next) is not counted with its successor."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                arguments = cmdline.read().split(b"\0")
            with open("/proc/%s/stat" % entry) as stat:
                state, ppid = stat.read().rsplit(")", 1)[1].split()[0:2]
        except OSError:
            continue
        # Children of the service only: a shell's own forks carry its command line too.
        if state != "Z" and int(ppid) == parent and any(marker in argument for argument in arguments[:2]):
            found.append(entry)
    count = 0
    for entry in found:
        try:
            with open("/proc/%s/stat" % entry) as stat:
                count += stat.read().rsplit(")", 1)[1].split()[0] != "Z"
        except OSError:
            pass
    return count


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/app/polvane-service"
    work = tempfile.mkdtemp(prefix="polvane-service-bench-")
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

    port = free_port()
    service = start_service(program, port)
    try:
        direct, served = [], []
        for round_ in range(ROUNDS):
            address = "%s/page.html?round=%d" % (base, round_)
            start = time.perf_counter()
            subprocess.run(["yt-dlp", "--no-config", "--no-warnings", "-J", "-f", "b", "--socket-timeout", "15",
                            "--", address], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            direct.append(time.perf_counter() - start)
            start = time.perf_counter()
            answer = ask(port, address + "&service")
            served.append(time.perf_counter() - start)
            assert b"clip.mp4" in answer, answer
        cached = []
        for _ in range(50):
            start = time.perf_counter()
            ask(port, "%s/page.html?round=0&service" % base)
            cached.append(time.perf_counter() - start)
        d, s, c = statistics.median(direct), statistics.median(served), statistics.median(cached)
        print("yt-dlp directly: median %.0f ms (min %.0f, max %.0f) over %d runs"
              % (d * 1000, min(direct) * 1000, max(direct) * 1000, ROUNDS))
        print("service answer:  median %.0f ms (min %.0f, max %.0f)" % (s * 1000, min(served) * 1000, max(served) * 1000))
        print("overhead:        %+.0f ms (%+.1f %%); allowed %.0f ms" % ((s - d) * 1000, (s - d) / d * 100, (d * 0.1 + 0.03) * 1000))
        print("cached answer:   median %.2f ms, max %.2f ms over %d" % (c * 1000, max(cached) * 1000, len(cached)))
    finally:
        service.terminate()
        service.wait()

    fake = os.path.join(work, "slow-extractor")
    running = os.path.join(work, "running")
    counts = os.path.join(work, "counts")
    os.mkdir(running)
    with open(fake, "w") as script:
        # Each run also counts the runs under way, itself included, from the
        # files they hold in a folder: exact, unlike the sampling of /proc.
        script.write("#!/bin/sh\ntouch %s/$$\nls %s | wc -l >> %s\nsleep 1\nfor a; do last=$a; done\n"
                     "rm %s/$$\nprintf '{\"title\": \"slow\", \"url\": \"%%s.mp4\"}' \"$last\"\n"
                     % (running, running, counts, running))
    os.chmod(fake, 0o755)
    port = free_port()
    service = start_service(program, port, "--extractor", fake, "--time-limit", "120")
    try:
        rss = [rss_kb(service.pid)]
        for burst in range(3):
            results = {}
            most = 0
            def one(i):
                results[i] = ask(port, "http://127.0.0.1:1/burst%d/page%d" % (burst, i))
            threads = [threading.Thread(target=one, args=(i,)) for i in range(50)]
            start = time.perf_counter()
            for thread in threads:
                thread.start()
            while any(thread.is_alive() for thread in threads):
                most = max(most, alive_with(fake.encode(), service.pid))
                time.sleep(0.01)
            took = time.perf_counter() - start
            answered = sum(1 for i in range(50) if (b"burst%d/page%d.mp4" % (burst, i)) in results.get(i, b""))
            rss.append(rss_kb(service.pid))
            print("burst %d: %d/50 answered with their own link in %.1f s; at most %d extractors alive (limit %d)"
                  % (burst + 1, answered, took, most, JOBS))
        with open(counts) as lines:
            seen = [int(line) for line in lines]
        print("runs under way, as each of the %d runs counted them: at most %d" % (len(seen), max(seen)))
        print("service RSS (kB) before and after each burst: %s" % " -> ".join(str(r) for r in rss))
    finally:
        service.terminate()
        service.wait()
        site.shutdown()


if __name__ == "__main__":
    main()
