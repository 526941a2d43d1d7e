"""An HTTPS server for updater tests, on 127.0.0.1 only.

    UpdateServer.py FOLDER CERTIFICATE KEY PORTFILE

Serves the files of FOLDER by name. Two prefixes misbehave on purpose:
/cut/NAME announces NAME's whole length and closes half way; /stall/NAME
sends half and then nothing for 20 seconds; /to-http/NAME redirects to the
same file over plain http. Writes its port to PORTFILE when it listens and
each path asked for, a line each, to requests.log beside it.
"""
import http.server
import os
import socket
import ssl
import sys
import time

folder, certificate, key, portfile = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?", 1)[0].lstrip("/")
        with open(os.path.join(os.path.dirname(portfile), "requests.log"), "a") as log:
            log.write(path + "\n")
        mode, _, name = path.partition("/") if "/" in path else ("", "", path)
        file = os.path.join(folder, name)
        if "/" in name or name.startswith(".") or not os.path.isfile(file):
            self.send_error(404)
            return
        if mode == "to-http":
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/%s" % (self.server.server_port, name))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(file, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if mode in ("cut", "stall"):
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            if mode == "stall":
                time.sleep(20)
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        self.wfile.write(data)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(portfile + ".part", "w") as f:
    f.write(str(server.server_port))
os.rename(portfile + ".part", portfile)
server.serve_forever()
