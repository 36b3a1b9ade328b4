#!/usr/bin/env python3
"""A loopback site with a members' area, for the sign-in tests.

Usage: signin_site.py --video FILE --port-file FILE [--port N]

Listens on 127.0.0.1 (port 0 takes any free one) and writes the port number
to --port-file once it listens. Pages:
  GET  /login              a sign-in form (user, password)
  POST /login              user=member&password=secret sets a session cookie
                           and sends the visitor to /members; else 403
  GET  /members            "Members video" with <video src="/members/video.mp4">
                           for a signed-in visitor; else 401 and no video
  GET  /members/video.mp4  the --video file (Range answered with 206) for a
                           signed-in visitor; else 403
  GET  /logout             forgets the visitor's session
Logs go to stderr and never carry a cookie's value."""
import argparse
import html
import http.cookies
import http.server
import os
import secrets
import socketserver
import sys
import threading
import urllib.parse

USER = "member"
PASSWORD = "secret"
COOKIE = "session"

sessions = set()
lock = threading.Lock()


def log(line):
    sys.stderr.write("signin-site: " + line + "\n")
    sys.stderr.flush()


def page(title, body):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title></head>\n"
            "<body>\n<h1>%s</h1>\n%s\n</body></html>\n" % (html.escape(title), html.escape(title), body)).encode("utf-8")


LOGIN_FORM = page("Sign in", (
    "<form id=\"login-form\" method=\"post\" action=\"/login\">\n"
    "<label>User <input type=\"text\" name=\"user\" id=\"user\"></label>\n"
    "<label>Password <input type=\"password\" name=\"password\" id=\"password\"></label>\n"
    "<button type=\"submit\" id=\"sign-in\">Sign in</button>\n"
    "</form>"))


class Site(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    video = ""

    def session(self):
        """The visitor's session token when it is one this site handed out, else None."""
        jar = http.cookies.SimpleCookie()
        try:
            jar.load(self.headers.get("Cookie", ""))
        except http.cookies.CookieError:
            return None
        morsel = jar.get(COOKIE)
        if morsel is None:
            return None
        with lock:
            return morsel.value if morsel.value in sessions else None

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path == "/login":
            return self.answer(200, LOGIN_FORM)
        if path == "/logout":
            token = self.session()
            if token is not None:
                with lock:
                    sessions.discard(token)
            return self.answer(200, page("Signed out", "<p>You are signed out. <a href=\"/login\">Sign in</a></p>"),
                               [("Set-Cookie", COOKIE + "=; Path=/; Max-Age=0; HttpOnly")])
        if path in ("/", "/members"):
            if self.session() is None:
                return self.answer(401, page("Sign-in needed",
                                             "<p>Sign-in is needed to see this page. <a href=\"/login\">Sign in</a></p>"))
            return self.answer(200, page("Members video", "<video src=\"/members/video.mp4\" controls></video>"))
        if path == "/members/video.mp4":
            if self.session() is None:
                return self.answer(403, page("Forbidden", "<p>Members only.</p>"))
            return self.send_video()
        return self.answer(404, page("Not found", "<p>No such page.</p>"))

    def do_HEAD(self):
        self.do_GET()

    def do_POST(self):
        path = urllib.parse.urlsplit(self.path).path
        length = self.headers.get("Content-Length", "0")
        if not length.isdigit() or int(length) > 4096:
            return self.answer(413, page("Too large", "<p>The form is too large.</p>"))
        fields = urllib.parse.parse_qs(self.rfile.read(int(length)).decode("utf-8", "replace"))
        if path != "/login":
            return self.answer(404, page("Not found", "<p>No such page.</p>"))
        if fields.get("user") != [USER] or fields.get("password") != [PASSWORD]:
            log("a sign-in was refused")
            return self.answer(403, page("Sign-in refused", "<p>Wrong user or password. <a href=\"/login\">Again</a></p>"))
        token = secrets.token_hex(16)
        with lock:
            sessions.add(token)
        log("a visitor signed in")
        self.send_response(303)
        self.send_header("Location", "/members")
        self.send_header("Set-Cookie", "%s=%s; Path=/; HttpOnly" % (COOKIE, token))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_video(self):
        with open(Site.video, "rb") as source:
            content = source.read()
        asked = self.headers.get("Range", "")
        start, end = 0, len(content) - 1
        if asked.startswith("bytes="):
            first, _, last = asked[6:].partition("-")
            try:
                if first:
                    start = int(first)
                    if last:
                        end = min(end, int(last))
                else:
                    start = max(0, len(content) - int(last))
            except ValueError:
                asked = ""
                start, end = 0, len(content) - 1
            if asked and start >= len(content):
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % len(content))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        partial = asked.startswith("bytes=")
        self.send_response(206 if partial else 200)
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Accept-Ranges", "bytes")
        if partial:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, len(content)))
        self.send_header("Content-Length", str(end - start + 1))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(content[start:end + 1])

    def answer(self, status, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def log_message(self, format, *args):
        # The request line only: headers (and so cookies) are never written.
        log("%s %s" % (self.address_string(), format % args))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser(description="A loopback site with a members' video.")
    parser.add_argument("--video", required=True, help="the file served as the members' video")
    parser.add_argument("--port-file", required=True, help="where the port number is written once listening")
    parser.add_argument("--port", type=int, default=0, help="the port to listen on (0: any free one)")
    options = parser.parse_args()
    if not os.path.isfile(options.video):
        parser.error("no video file at " + options.video)
    Site.video = options.video
    server = Server(("127.0.0.1", options.port), Site)
    port_file = options.port_file + ".part"
    with open(port_file, "w", encoding="ascii") as out:
        out.write("%d\n" % server.server_address[1])
    os.replace(port_file, options.port_file)
    log("listening on 127.0.0.1:%d" % server.server_address[1])
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
