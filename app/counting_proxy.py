#!/usr/bin/env python3
"""For the window tests of the real program: a forward proxy on 127.0.0.1 that
notes everything it carries. Usage: counting_proxy.py LOG [USER:PASSWORD]

Prints its port on its first line. Takes requests with an absolute http://
target (sent on with the target in origin form) and CONNECT tunnels, and
writes one line to LOG for each: "METHOD TARGET auth=yes|no agent=USER-AGENT".
Every host it is asked for is reached on 127.0.0.1 at the asked port, so
that names only the proxy knows (files.example) show that a request went
through it. With USER:PASSWORD, a request without that Basic login gets 407
and is noted with auth=no."""
import base64
import select
import socket
import socketserver
import sys
import threading
import urllib.parse

log_path = sys.argv[1]
login = sys.argv[2] if len(sys.argv) > 2 else ""
expected = "Basic " + base64.b64encode(login.encode()).decode() if login else ""
lock = threading.Lock()


def note(line):
    with lock, open(log_path, "a", encoding="utf-8") as out:
        out.write(line + "\n")


def pipe(a, b):
    sockets = [a, b]
    while True:
        ready, _, _ = select.select(sockets, [], [], 60)
        if not ready:
            return
        for source in ready:
            data = source.recv(65536)
            if not data:
                return
            (b if source is a else a).sendall(data)


class Proxy(socketserver.StreamRequestHandler):
    def handle(self):
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.request.recv(65536)
            if not chunk:
                return
            head += chunk
        head, _, rest = head.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        method, target, version = lines[0].split(" ", 2)
        headers = [line for line in lines[1:] if line]
        fields = {line.split(":", 1)[0].strip().lower(): line.split(":", 1)[1].strip() for line in headers if ":" in line}
        authorized = not expected or fields.get("proxy-authorization", "") == expected
        note("%s %s auth=%s agent=%s" % (method, target, "yes" if fields.get("proxy-authorization") and authorized else "no",
                                        fields.get("user-agent", "-")))
        if not authorized:
            self.request.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                                 b"Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n"
                                 b"Connection: close\r\n\r\n")
            return
        if method == "CONNECT":
            port = int(target.rsplit(":", 1)[1])
            upstream = socket.create_connection(("127.0.0.1", port))
            self.request.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            if rest:
                upstream.sendall(rest)
            pipe(self.request, upstream)
            upstream.close()
            return
        address = urllib.parse.urlsplit(target)
        if address.scheme != "http":
            self.request.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        path = address.path or "/"
        if address.query:
            path += "?" + address.query
        kept = [line for line in headers
                if not line.lower().startswith(("proxy-", "connection:", "keep-alive:"))]
        request = "%s %s %s\r\n%s\r\nConnection: close\r\n\r\n" % (method, path, version, "\r\n".join(kept))
        upstream = socket.create_connection(("127.0.0.1", address.port or 80))
        upstream.sendall(request.encode("latin-1") + rest)
        pipe(self.request, upstream)
        upstream.close()


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Proxy)
print(server.server_address[1], flush=True)
server.serve_forever()
