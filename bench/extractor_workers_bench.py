#!/usr/bin/env python3
"""Measures polvane-service's warm extractor workers on loopback; run by hand:

    python3 bench/extractor_workers_bench.py [--service build/app/polvane-service]
                                             [--extractor /usr/bin/yt-dlp] [--analyses 1000]

Every figure comes from one run, with the extractor given, against pages
served on loopback, each analysis on a page address of its own so that the
service's cache is never used:

1. A warm answer against `EXTRACTOR -J` of the same arguments run directly,
   alternately (goal: at most 0.15x).
2. The first answer of a service just started (its workers still importing)
   against the command line run just before (goal: at most 1.0x), the
   median over three starts.
3. 20 analyses at once: all answered with their link within polvane-links'
   time limit (60 s).
4. The resident memory of the service and its workers after 100 and after
   --analyses analyses, two at a time (goal: growth under 10 %).
"""
import argparse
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
ROUNDS = 9
CLIENT_TIME_LIMIT = 60  # polvane-links' own


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def encoded(address):
    return "".join("%%%02X" % b for b in address.encode())


def ask(port, address, timeout=120):
    url = "http://127.0.0.1:%d/parse.php?flag=&format=&kw=%s" % (port, encoded(address))
    with urllib.request.urlopen(url, timeout=timeout) as answer:
        return answer.read()


def start_service(program, extractor, port):
    """Starts the service and returns once it says it is listening (it has
    chosen its extractor); its standard error is kept in service.log."""
    # --no-update: a measurement never reaches for the internet.
    service = subprocess.Popen([program, "--listen", "127.0.0.1:%d" % port, "--allow-private-targets",
                                "--no-update", "--jobs", str(JOBS), "--extractor", extractor],
                               stderr=subprocess.PIPE, text=True)
    service.log = []
    listening = threading.Event()

    def read():
        for line in service.stderr:
            service.log.append(line)
            if "listening on" in line:
                listening.set()
        listening.set()
    threading.Thread(target=read, daemon=True).start()
    if not listening.wait(120) or service.poll() is not None:
        raise SystemExit("the service did not start: " + "".join(service.log))
    return service


def stop(service):
    service.terminate()
    try:
        service.wait(timeout=30)
    except subprocess.TimeoutExpired:
        service.kill()
        service.wait()
    time.sleep(0.2)
    return "".join(service.log)


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid and fields[0] != "Z":
                found.append(int(entry))
        except OSError:
            pass
    return found


def cpu_ticks(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return -1


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def wait_for_idle_workers(service):
    """Waits until JOBS workers exist and have used no processor time for a
    second: they have imported the extractor and wait for work."""
    deadline = time.time() + 300
    while time.time() < deadline:
        workers = children(service.pid)
        if len(workers) >= JOBS:
            before = [cpu_ticks(w) for w in workers]
            time.sleep(1)
            if [cpu_ticks(w) for w in workers] == before:
                return workers
        else:
            time.sleep(0.1)
    raise SystemExit("the workers did not become ready")


def direct(extractor, address):
    start = time.perf_counter()
    subprocess.run([extractor, "--no-config", "--no-warnings", "-J", "-f", "b", "--socket-timeout", "15",
                    "--", address], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def served(port, address):
    start = time.perf_counter()
    answer = ask(port, address)
    took = time.perf_counter() - start
    assert b"clip.mp4" in answer, answer[:300]
    return took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--service", default="build/app/polvane-service")
    parser.add_argument("--extractor", default="/usr/bin/yt-dlp")
    parser.add_argument("--analyses", type=int, default=1000)
    options = parser.parse_args()
    extractor = os.path.abspath(options.extractor) if "/" in options.extractor else options.extractor
    version = subprocess.run([extractor, "--version"], capture_output=True, text=True).stdout.strip()

    work = tempfile.mkdtemp(prefix="polvane-workers-bench-")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=duration=2:size=160x120:rate=10", "-f", "lavfi", "-i", "sine=duration=2",
                    "-c:v", "libx264", "-c:a", "aac", "-shortest", os.path.join(work, "clip.mp4")], check=True)
    with open(os.path.join(work, "page.html"), "w") as page:
        page.write('<html><head><title>Bench</title></head><body><video src="/clip.mp4"></video></body></html>')
    handler = lambda *a, **k: http.server.SimpleHTTPRequestHandler(*a, directory=work, **k)
    http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
    site = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=site.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d/page.html" % site.server_address[1]
    counter = iter(range(10 ** 9))

    def page():
        return "%s?n=%d" % (base, next(counter))

    figures = []
    try:
        # 2. The first answer of a freshly started service.
        firsts, commands = [], []
        log = ""
        for _ in range(3):
            commands.append(direct(extractor, page()))
            port = free_port()
            service = start_service(options.service, extractor, port)
            firsts.append(served(port, page()))
            log = stop(service)
        # Each start against the command line just before it: the machine's
        # load drifts less within a pair than over the whole run.
        first = statistics.median(f / c for f, c in zip(firsts, commands))

        # 1. Warm answers against the command line.
        port = free_port()
        service = start_service(options.service, extractor, port)
        wait_for_idle_workers(service)
        warm, cold = [], []
        for _ in range(ROUNDS):
            cold.append(direct(extractor, page()))
            warm.append(served(port, page()))
        ratio = statistics.median(warm) / statistics.median(cold)

        # 3. 20 at once.
        took = {}

        def one(i):
            start = time.perf_counter()
            try:
                answer = ask(port, page(), timeout=CLIENT_TIME_LIMIT)
                if b"clip.mp4" in answer:
                    took[i] = time.perf_counter() - start
            except OSError:
                pass
        threads = [threading.Thread(target=one, args=(i,)) for i in range(20)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

        # 4. Memory over many analyses, two at a time.
        def memory():
            return rss_kb(service.pid) + sum(rss_kb(c) for c in children(service.pid))
        done = 0
        rss_at = {}

        def client(count):
            nonlocal done
            for _ in range(count):
                ask(port, page())
                done += 1
        for target in (100, options.analyses):
            pair = [threading.Thread(target=client, args=((target - done) // 2,)) for _ in range(2)]
            start = time.perf_counter()
            for thread in pair:
                thread.start()
            for thread in pair:
                thread.join()
            rss_at[done] = (memory(), time.perf_counter() - start)
        log = stop(service)
    finally:
        site.shutdown()

    (early, _), (late, late_took) = [rss_at[k] for k in sorted(rss_at)]
    print("extractor: %s (%s)" % (extractor, version))
    print("%-62s %-22s %s" % ("figure", "measured", "goal"))
    print("%-62s %-22s %s" % ("warm answer / `yt-dlp -J`, distinct loopback pages",
                              "%.3fx (%.0f / %.0f ms)" % (ratio, statistics.median(warm) * 1000,
                                                          statistics.median(cold) * 1000), "<= 0.15x"))
    print("%-62s %-22s %s" % ("first answer after start / the command line",
                              "%.2fx (%.0f / %.0f ms)" % (first, statistics.median(firsts) * 1000,
                                                          statistics.median(commands) * 1000), "<= 1.0x"))
    print("%-62s %-22s %s" % ("20 analyses at once, answered within %d s" % CLIENT_TIME_LIMIT,
                              "%d/20, slowest %.1f s" % (len(took), max(took.values()) if took else 0),
                              "20/20"))
    print("%-62s %-22s %s" % ("RSS of service and workers after %d -> %d analyses" % tuple(sorted(rss_at)),
                              "%d -> %d kB (%+.1f %%)" % (early, late, (late - early) * 100.0 / early),
                              "growth < 10 %"))
    print("(%d analyses took %.0f s, two at a time: %.0f ms each)"
          % (options.analyses - 100, late_took, late_took * 1000 / ((options.analyses - 100) / 2)))
    print("service log:\n" + log)


if __name__ == "__main__":
    main()
