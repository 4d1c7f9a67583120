#!/usr/bin/env python3
"""A local HTTPS server for the public address fetch tests.

It makes a throw-away certificate authority and a server certificate for 127.0.0.1 and
localhost, then listens on 127.0.0.1 only, one port per behaviour. Relay ports stand for
slow links: they pass every byte to and from the "ok" port, late. The "plain" port answers
without TLS; the "goto" port redirects "/?to=URL" to URL (percent-encoded) and answers
any other path. With HTTPS_ECHO_EXTRA_ADDRESS set (an IPv4 address of this network
namespace), the certificate names that address too and "goto-extra" is a "goto" port on it. It prints
"ca PATH", "port MODE NUMBER" lines and "ready", records every request it receives
(raw bytes, NUL-separated) in DIR/requests-MODE, and the TLS server names asked
for in DIR/sni, one a line. It ends when its standard input closes.
"""
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HOLD_SECONDS = 30  # a silent connection is dropped after this, whatever the client does


def make_certificates(folder):
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Quillo Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *curve, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        extra = os.environ.get("HTTPS_ECHO_EXTRA_ADDRESS")
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost%s\n" % (",IP:" + extra if extra else "") +
                  "basicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


def response(status, body, headers=()):
    reason = {200: "OK", 302: "Found", 404: "Not Found"}[status]
    lines = ["HTTP/1.1 %d %s" % (status, reason), "Content-Length: %d" % len(body), *headers]
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body


def redirect_chain(length):
    """'/' and /r/1 .. /r/(length-1) redirect one step on; /r/length answers."""
    def answer(path):
        step = 0 if path == "/" else int(path.rsplit("/", 1)[1])
        if step < length:
            return [response(302, b"moved\n", ["Location: /r/%d" % (step + 1)])]
        return [response(200, b"end of chain\n", ["Content-Type: text/plain"])]
    return answer


def cookie(path):
    if path == "/":
        return [response(302, b"", ["Set-Cookie: quillo=crumb; Path=/", "Location: /next"])]
    return [response(200, b"5.6.7.8\n", ["Content-Type: text/plain"])]


def goto(path):
    target = urllib.parse.parse_qs(urllib.parse.urlsplit(path).query).get("to")
    if target:
        return [response(302, b"moved\n", ["Location: " + target[0]])]
    return [response(200, b"9.9.9.9\n", ["Content-Type: text/plain"])]


def burst(path):
    # Headers and part of the body, then nothing more.
    head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 64\r\n\r\n"
    return [head + b"1.2.3.", None]


def trickle(path):
    # Gaps shorter than the read time-out: the whole answer arrives, late.
    head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 8\r\n\r\n"
    return [head + b"1.2", 2.0, b".3.", 2.0, b"4\n"]


def drip(path):
    # One body byte every 2 s, more bytes than any client waits for.
    head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 30\r\n\r\n"
    parts = [head]
    for _ in range(30):
        parts += [2.0, b"1"]
    return parts


MODES = {
    "ok": lambda path: [response(200, b"1.2.3.4\n", ["Content-Type: text/plain"])],
    "notfound": lambda path: [response(404, b"1.2.3.4\n", ["Content-Type: text/plain"])],
    "latin1": lambda path: [response(200, b"caf\xe9 \xff\n", ["Content-Type: text/plain; charset=ISO-8859-1"])],
    "redirect9": redirect_chain(9),
    "redirect10": redirect_chain(10),
    "cookie": cookie,
    "goto": goto,
    "plain": lambda path: [response(200, b"6.6.6.6\n", ["Content-Type: text/plain"])],
    "silent": lambda path: [None],
    "burst": burst,
    "trickle": trickle,
    "drip": drip,
    "handshake": None,  # accepts the connection and never starts TLS
}


PLAIN = {"plain"}  # answered without TLS

# Relays to the "ok" port: (largest chunk, delay before each chunk in s) for each direction.
# "slowlink": every chunk waits more than a second on its way, in both directions; the
# server's handshake flight (about 800 bytes) comes in two chunks, so the TLS handshake
# alone takes over 3 s while no silence lasts that long.
# "bytetrickle": the answer comes one byte every 2 s, without end for a client.
RELAYS = {
    "slowlink": ((65536, 1.15), (512, 1.15)),
    "bytetrickle": ((65536, 0.0), (1, 2.0)),
}


def pipe(source, target, chunk, delay):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            for at in range(0, len(data), chunk):
                time.sleep(delay)
                target.sendall(data[at:at + chunk])
    except OSError:
        pass
    finally:
        try:
            target.shutdown(socket.SHUT_WR)
        except OSError:
            pass


def relay_connection(client, upstream_port, mode):
    (up_chunk, up_delay), (down_chunk, down_delay) = RELAYS[mode]
    try:
        server = socket.create_connection(("127.0.0.1", upstream_port))
    except OSError:
        client.close()
        return
    client.settimeout(HOLD_SECONDS)
    server.settimeout(HOLD_SECONDS)
    upward = threading.Thread(target=pipe, args=(client, server, up_chunk, up_delay), daemon=True)
    upward.start()
    pipe(server, client, down_chunk, down_delay)
    upward.join(HOLD_SECONDS)
    server.close()
    client.close()


def relay_loop(listener, upstream_port, mode):
    while True:
        client, _ = listener.accept()
        threading.Thread(target=relay_connection, args=(client, upstream_port, mode), daemon=True).start()


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
    return data


def hold(conn):
    conn.settimeout(HOLD_SECONDS)
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


def serve_connection(raw, mode, context, folder, lock):
    try:
        if MODES[mode] is None:
            hold(raw)
            return
        raw.settimeout(HOLD_SECONDS)
        conn = raw if mode in PLAIN else context.wrap_socket(raw, server_side=True)
        while True:
            request = read_request(conn)
            if request is None:
                return
            with lock:
                with open(os.path.join(folder, "requests-" + mode), "ab") as log:
                    log.write(request + b"\0")
            path = request.split(b" ", 2)[1].decode("latin-1")
            for part in MODES[mode](path):
                if part is None:
                    hold(conn)
                    return
                if isinstance(part, float):
                    time.sleep(part)
                else:
                    conn.sendall(part)
    except (OSError, ssl.SSLError):
        pass
    finally:
        raw.close()


def accept_loop(listener, mode, context, folder, lock):
    while True:
        raw, _ = listener.accept()
        threading.Thread(target=serve_connection, args=(raw, mode, context, folder, lock), daemon=True).start()


def main():
    folder = tempfile.mkdtemp(prefix="quillo-https-")
    try:
        make_certificates(folder)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        lock = threading.Lock()

        def note_server_name(sock, name, ctx):
            with lock:
                with open(os.path.join(folder, "sni"), "a") as log:
                    log.write("%s\n" % (name or ""))
        context.sni_callback = note_server_name

        print("dir " + folder)
        print("ca " + os.path.join(folder, "ca.pem"))
        ports = {}
        for mode in MODES:
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.1", 0))
            listener.listen(16)
            ports[mode] = listener.getsockname()[1]
            print("port %s %d" % (mode, ports[mode]))
            threading.Thread(target=accept_loop, args=(listener, mode, context, folder, lock), daemon=True).start()
        extra = os.environ.get("HTTPS_ECHO_EXTRA_ADDRESS")
        if extra:
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind((extra, 0))
            listener.listen(16)
            print("port goto-extra %d" % listener.getsockname()[1])
            threading.Thread(target=accept_loop, args=(listener, "goto", context, folder, lock), daemon=True).start()
        for mode in RELAYS:
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.1", 0))
            listener.listen(16)
            print("port %s %d" % (mode, listener.getsockname()[1]))
            threading.Thread(target=relay_loop, args=(listener, ports["ok"], mode), daemon=True).start()
        print("ready", flush=True)
        sys.stdin.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
