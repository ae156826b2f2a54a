#!/usr/bin/env python3
"""A static web host for the site's tests: serves a folder on 127.0.0.1 as
plain static hosting would, and logs every request, one line each:
METHOD PATH HOST-HEADER STATUS, to the log file.

    serve.py FOLDER LOG PORT_FILE

It listens on a free port, writes the port to PORT_FILE once it listens,
and serves until it is stopped.
"""
import functools
import os
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    # A ".htm" page, JSON and the checksum file with the types and the
    # charset a web host gives them.
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".htm": "text/html; charset=utf-8",
        ".css": "text/css; charset=utf-8",
        ".js": "text/javascript; charset=utf-8",
        ".json": "application/json",
        ".exe": "application/octet-stream",
        "": "text/plain; charset=utf-8",
    }

    def log_request(self, code="-", size="-"):
        code = int(code) if isinstance(code, int) else code
        host = self.headers.get("Host", "-") if self.headers else "-"
        with open(self.server.request_log, "a", encoding="utf-8") as log:
            log.write(f"{self.command} {self.path} {host} {code}\n")

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass


def main():
    folder, log, port_file = sys.argv[1:4]
    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.request_log = log
    open(log, "w").close()
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
