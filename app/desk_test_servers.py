#!/usr/bin/env python3
"""For the window tests of the real program: a stand-in parsing service and a
file server, both on 127.0.0.1. Usage: desk_test_servers.py FOLDER [FILE_HOST]

Prints "SERVICE_PORT FILE_PORT" on its first line. The service answers every
/parse.php with a page titled "Desk clip" that lists FILE/good.mp4 and
FILE/flaky.mp4, and writes "asked ADDRESS" to FOLDER/service.log for the
page address it was asked about. The file server serves FOLDER/good.mp4 and
FOLDER/flaky.mp4 with Range and writes "get PATH RANGE" to FOLDER/files.log.
An analysis POSTed with a login or proxy in its body is answered the same,
after a line "carried KEY VALUE" in FOLDER/service.log for each of them.
Until FOLDER/flaky.ok exists, flaky.mp4 breaks off its first answer half way
and answers 404 after that. The listed links name the file server as
FILE_HOST (default 127.0.0.1), a name a proxy may stand for."""
import http.server
import os
import socketserver
import sys
import threading
import urllib.parse

folder = sys.argv[1]
file_host = sys.argv[2] if len(sys.argv) > 2 else "127.0.0.1"
lock = threading.Lock()


def log(name, line):
    with lock, open(os.path.join(folder, name), "a", encoding="utf-8") as out:
        out.write(line + "\n")


class Service(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        # An analysis with a login or a proxy: they come in the body, each
        # noted as "carried KEY VALUE" before the analysis is answered.
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("latin-1")
        for key, value in urllib.parse.parse_qsl(body, keep_blank_values=True):
            log("service.log", "carried %s %s" % (key, value))
        self.do_GET()

    def do_GET(self):
        query = urllib.parse.urlsplit(self.path).query
        marker = query.find("kw=")
        address = urllib.parse.unquote_to_bytes(query[marker + 3:]).decode("gbk", "replace") if marker >= 0 else ""
        log("service.log", "asked " + address)
        files = "http://%s:%d" % (file_host, file_port)
        page = ("<html><body>\n<script>document.title = \"Desk clip- FLVCD硕鼠官网|FLV下载\";</script>\n"
                "<a href=\"%s/good.mp4\" target=\"_blank\">下载</a>\n"
                "<a href=\"%s/flaky.mp4\" target=\"_blank\">下载</a>\n</body></html>\n" % (files, files))
        body = page.encode("gbk")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=gbk")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Files(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    broken = False

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        asked = self.headers.get("Range", "")
        log("files.log", "get %s %s" % (path, asked or "-"))
        name = path.lstrip("/")
        if name not in ("good.mp4", "flaky.mp4"):
            return self.refuse()
        with open(os.path.join(folder, name), "rb") as source:
            content = source.read()
        if name == "flaky.mp4" and not os.path.exists(os.path.join(folder, "flaky.ok")):
            if Files.broken:
                return self.refuse()
            Files.broken = True
            self.send_response(200)
            self.send_header("Content-Type", "video/mp4")
            self.send_header("Accept-Ranges", "bytes")
            self.send_header("Content-Length", str(len(content)))
            self.end_headers()
            self.wfile.write(content[: len(content) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        start, end = 0, len(content) - 1
        if asked.startswith("bytes="):
            first, _, last = asked[6:].partition("-")
            start = int(first)
            if last:
                end = min(end, int(last))
        self.send_response(206 if asked else 200)
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Accept-Ranges", "bytes")
        if asked:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, len(content)))
        self.send_header("Content-Length", str(end - start + 1))
        self.end_headers()
        self.wfile.write(content[start:end + 1])

    def refuse(self):
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


service = Server(("127.0.0.1", 0), Service)
files = Server(("127.0.0.1", 0), Files)
file_port = files.server_address[1]
print(service.server_address[1], file_port, flush=True)
threading.Thread(target=files.serve_forever, daemon=True).start()
service.serve_forever()
