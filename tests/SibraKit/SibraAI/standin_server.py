#!/usr/bin/env python3
"""A stand-in HTTP(S) server for the AI engine tests.

It answers each request with the next entry of a script (a JSON list) and
appends what it received to a log, one JSON object a line. Prints its port on
the first line of its output once it listens.

Script entry keys: status, body (text), lines (list of texts sent one by one),
delay_ms (between lines), mode: "whole" (default), "cut" (promises more body
than it sends), "hang" (answers nothing), "hold" (after the lines, keeps the
connection until the client closes it, then logs {"event": "closed"}),
content_type, repeat ([line, count]: the line sent count times, in batches,
before the lines), path (the entry answers every request to that path, and
is left out of the order). The last entry repeats when the script runs out.
"""
import argparse
import json
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--script", required=True)
parser.add_argument("--log", required=True)
parser.add_argument("--cert")
parser.add_argument("--key")
args = parser.parse_args()

with open(args.script, encoding="utf-8") as f:
    script = json.load(f)
by_path = {entry["path"]: entry for entry in script if "path" in entry}
script = [entry for entry in script if "path" not in entry] or [{"status": 404, "body": ""}]
lock = threading.Lock()
served = 0


def log(entry):
    with lock:
        with open(args.log, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def handle_any(self):
        global served
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else None
        log({"method": self.command, "path": self.path, "headers": {k.lower(): v for k, v in self.headers.items()},
             "body": body})
        with lock:
            entry = by_path.get(self.path.split("?")[0])
            if entry is None:
                entry = script[min(served, len(script) - 1)]
                served += 1
        mode = entry.get("mode", "whole")
        if mode == "hang":
            time.sleep(30)
            return
        status = entry.get("status", 200)
        content_type = entry.get("content_type", "application/json")
        if "lines" in entry:
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                if "repeat" in entry:
                    line, count = entry["repeat"]
                    batch = ((line + "\n") * 4096).encode()
                    for _ in range(count // 4096):
                        self.wfile.write(batch)
                    self.wfile.write(((line + "\n") * (count % 4096)).encode())
                    self.wfile.flush()
                for line in entry["lines"]:
                    self.wfile.write((line + "\n").encode())
                    self.wfile.flush()
                    time.sleep(entry.get("delay_ms", 0) / 1000)
                if mode == "hold":
                    while True:
                        time.sleep(0.05)
                        self.wfile.write(b"\n")
                        self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                log({"event": "closed"})
            self.close_connection = True
            return
        data = entry.get("body", "").encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data) + (100 if mode == "cut" else 0)))
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()
        if mode == "cut":
            self.close_connection = True

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if args.cert:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
