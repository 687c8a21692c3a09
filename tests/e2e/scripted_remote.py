#!/usr/bin/env python3
"""A small remote system for the end-to-end runs of scripts: it listens on a
Unix-domain socket (krterm's Port 9 line connects to it) and, for each
connection, asks for a user name and a password and then offers a menu.

  scripted_remote.py SOCKET --password PW --log LOG [--updir DIR] [--send FILE]
                      [--pause SECONDS] [--wait-enter] [--user-prompt TEXT]

Logon: a banner, "Username: " (the name is echoed), "Password: " (not
echoed).  A wrong password gets "Login incorrect" and the user name is asked
again; an empty user name gets the prompt again.  --user-prompt replaces
"Username: " with another text.  Then the menu
"Main menu: [U]pload [D]ownload [E]cho [G]oodbye" and the prompt "Choice? ",
where one key chooses:

  U  "Starting upload", then rz receives files into --updir
  D  "Starting download", then sz sends the --send file
  E  "Say something: ", a line, answered with "You said: [LINE]"
  G  "Goodbye", and the connection is closed

Every other byte at the menu is ignored (a Zmodem sender's closing "OO"
arrives there after an upload).  The log gets one line per event:
"connect", "user NAME", "password ok" or "password bad", "choice X",
"rz exit N", "sz exit N", "said TEXT", "goodbye", "disconnect".

--wait-enter holds the banner back until a carriage return comes, as hosts
behind a modem do (the dialer empties the line's buffers once the call
connects, which would take a banner sent at once with them).

--pause makes the host wait that long after each line it read before it
answers, as a host across a slow link would (the learn recorder takes the
prompt from what arrives after the Enter it recorded).
"""
import argparse
import os
import socket
import subprocess
import threading
import time

MENU = b"\r\nMain menu: [U]pload [D]ownload [E]cho [G]oodbye\r\nChoice? "


class Closed(Exception):
    pass


class Session:
    def __init__(self, conn, args, log):
        self.conn = conn
        self.args = args
        self.log = log
        self.after_cr = False

    def note(self, text):
        self.log(text)

    def send(self, data):
        self.conn.sendall(data)

    def byte(self):
        data = self.conn.recv(1)
        if not data:
            raise Closed()
        return data

    def line(self, echo, skip_empty=True):
        """A line ended by CR, LF or CR LF.  With skip_empty, empty lines
        are passed over."""
        text = b""
        while True:
            ch = self.byte()
            after_cr, self.after_cr = self.after_cr, ch == b"\r"
            if ch == b"\n" and after_cr:
                continue
            if ch in (b"\r", b"\n"):
                if not text and skip_empty:
                    continue
                time.sleep(self.args.pause)
                if echo:
                    self.send(b"\r\n")
                return text.decode("latin-1")
            if ch in (b"\x08", b"\x7f"):
                if text:
                    text = text[:-1]
                    if echo:
                        self.send(b"\x08 \x08")
                continue
            text += ch
            if echo:
                self.send(ch)

    def transfer(self, argv, cwd, name):
        # The program talks Zmodem straight over the socket.
        fd = self.conn.fileno()
        result = subprocess.run(argv, cwd=cwd, stdin=fd, stdout=fd, stderr=subprocess.DEVNULL)
        self.note("%s exit %d" % (name, result.returncode))

    def run(self):
        self.note("connect")
        if self.args.wait_enter:
            while self.byte() != b"\r":
                pass
            time.sleep(self.args.pause)
        self.send(b"\r\nWelcome to the scripted test host\r\n")
        while True:
            self.send(self.args.user_prompt.encode("latin-1"))
            user = self.line(echo=True, skip_empty=False)
            if not user:
                continue
            self.note("user " + user)
            self.send(b"Password: ")
            password = self.line(echo=False)
            self.send(b"\r\n")
            if password == self.args.password:
                self.note("password ok")
                break
            self.note("password bad")
            self.send(b"Login incorrect\r\n")
        self.send(b"Hello " + user.encode("latin-1") + b", you are logged on.\r\n")
        while True:
            self.send(MENU)
            while True:
                key = self.byte().upper()
                if key in b"UDEG":
                    break
            self.note("choice " + key.decode())
            self.send(key + b"\r\n")
            if key == b"U":
                self.send(b"Starting upload\r\n")
                self.transfer(["rz", "-q", "-y"], self.args.updir, "rz")
            elif key == b"D":
                self.send(b"Starting download\r\n")
                folder, name = os.path.split(os.path.abspath(self.args.send))
                self.transfer(["sz", "-q", name], folder, "sz")
            elif key == b"E":
                self.send(b"Say something: ")
                text = self.line(echo=True)
                self.note("said " + text)
                self.send(b"You said: [" + text.encode("latin-1") + b"]\r\n")
            else:
                self.note("goodbye")
                self.send(b"Goodbye\r\n")
                return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("socket")
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--updir", default=".")
    parser.add_argument("--send", default="")
    parser.add_argument("--pause", type=float, default=0.0)
    parser.add_argument("--wait-enter", action="store_true")
    parser.add_argument("--user-prompt", default="Username: ")
    args = parser.parse_args()

    lock = threading.Lock()
    logfile = open(args.log, "a")

    def log(text):
        with lock:
            logfile.write(text + "\n")
            logfile.flush()

    if os.path.exists(args.socket):
        os.unlink(args.socket)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(args.socket)
    server.listen(4)

    def serve(conn):
        try:
            Session(conn, args, log).run()
        except (Closed, OSError):
            pass
        finally:
            log("disconnect")
            conn.close()

    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


main()
