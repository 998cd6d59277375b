#!/usr/bin/env python3
"""A start page that cannot be had: the engine shows its error page in the view, the failing
page never loads (its own message never comes), and the program keeps running and closes with 0.

usage: ... no-answer             a server that accepts the connection and never replies
       ... bad-certificate PORT  the start page sends the browser on to an https server on PORT
                                 whose certificate is self-signed, made with openssl for the test
"""

import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading

import fixture

NO_ANSWER_PAGE_WITHIN = 45  # the engine gives a silent server 30 s
MAX_CONNECTIONS = 64

_, _, port, (mode, *rest) = fixture.arguments()
FAILING_PAGE = fixture.page("<script>post('the failing page loaded');</script>")


class LoopbackListener:
    """Accepts connections on 127.0.0.1:port in a thread and hands each to serve(connection)."""

    def __init__(self, port, serve):
        self.socket = socket.create_server(("127.0.0.1", port), reuse_port=False)
        self.serve = serve
        self.connections = []
        self.thread = threading.Thread(target=self.accept, daemon=True)
        self.thread.start()

    def accept(self):
        while len(self.connections) < MAX_CONNECTIONS:
            try:
                connection, _ = self.socket.accept()
            except OSError:  # closed: the test is over
                return
            self.connections.append(connection)
            self.serve(connection)

    def stop(self):
        self.socket.close()
        for connection in self.connections:
            connection.close()


def no_answer(program, server):
    frame = fixture.main_window(program)
    fixture.wait_opened(program)
    fixture.wait_page_text(frame, "the engine's error page for a silent server",
                           lambda t: t == "The page did not answer", timeout=NO_ANSWER_PAGE_WITHIN)
    assert server.connections, "the engine asked the server for the page"
    assert "did not answer" in program.output(), "the engine says why the page was given up"
    fixture.assert_no_box(program, 1.0)
    program.close(frame)


def self_signed_certificate(folder):
    if shutil.which("openssl") is None:
        raise AssertionError("openssl is needed to make the test's certificate (scripts/setup installs it)")
    key, certificate = os.path.join(folder, "key.pem"), os.path.join(folder, "certificate.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate],
                   check=True, capture_output=True, timeout=60)
    return key, certificate


class TlsServer:
    """An https server for the failing page; it records how each handshake ended."""

    def __init__(self, port, folder):
        key, certificate = self_signed_certificate(folder)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(certificate, key)
        self.handshakes = []
        self.listener = LoopbackListener(port, self.serve)

    def serve(self, connection):
        connection.settimeout(10)
        try:
            with self.context.wrap_socket(connection, server_side=True) as tls:
                self.handshakes.append("accepted")
                tls.recv(65536)
                body = FAILING_PAGE.encode()
                tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                            b"Content-Length: %d\r\n\r\n%s" % (len(body), body))
        except (ssl.SSLError, OSError) as error:
            self.handshakes.append(f"refused: {error}")

    def stop(self):
        self.listener.stop()


def bad_certificate(tls):
    def test(program, server):
        frame = fixture.main_window(program)
        fixture.wait_opened(program)
        fixture.wait_page_text(frame, "the engine's error page for the certificate",
                               lambda t: "certificate" in t.lower(), timeout=20)
        assert tls.handshakes, "the engine reached the https server"
        assert "accepted" not in tls.handshakes, f"the engine refused the certificate: {tls.handshakes}"
        fixture.assert_no_box(program, 1.0)
        program.close(frame)
    return test


if mode == "no-answer":
    listener = LoopbackListener(port, lambda connection: None)
    try:
        # The fixture's own server is not needed: the listener holds the start page's port.
        fixture.run(lambda program, _: no_answer(program, listener), {}, serve=False)
    finally:
        listener.stop()
elif mode == "bad-certificate":
    tls_port = int(rest[0])
    folder = tempfile.mkdtemp(prefix="certificate-")
    tls = TlsServer(tls_port, folder)
    try:
        pages = {"/start.html": fixture.Redirect(f"https://127.0.0.1:{tls_port}/start.html")}
        fixture.run(bad_certificate(tls), pages)
    finally:
        tls.stop()
        shutil.rmtree(folder, ignore_errors=True)
else:
    sys.exit(f"unknown case {mode!r}: no-answer or bad-certificate")
