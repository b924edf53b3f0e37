#!/usr/bin/python3
"""A real FTP server for the download tests, on 127.0.0.1 and a free port.

Prints "PORT <n>" once it listens, then serves until killed.
  --root DIR             the folder served (read and write)
  --user U --password P  the only account (default: anonymous)
  --hostile              NLST also lists names that would leave the folder
  --die-after BYTES      the server process dies once that many bytes of
                         file data have been sent (a transfer cut off)
  --mute                 accept connections but never answer (time-outs)
  --refuse NAME          RETR NAME is answered 550
  --stall NAME           RETR NAME is answered 150, then nothing is sent
  --cut NAME             RETR NAME sends half the file and reports success
  --grow NAME            the first RETR NAME appends a line to it once sent
  --slow NAME            RETR NAME sends 64 KiB a second
  --without CMD          CMD (SIZE, MDTM, REST, ...) is answered 502, as by a
                         server that lacks it; may be given more than once
  --sent-log FILE        appends "NAME OFFSET BYTES" to FILE for every RETR:
                         the offset it started at (REST) and the bytes of
                         file data sent
"""
import argparse
import logging
import os
import socket
import sys
import time
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--hostile", action="store_true")
    parser.add_argument("--die-after", type=int, default=0)
    parser.add_argument("--mute", action="store_true")
    parser.add_argument("--refuse", default="")
    parser.add_argument("--stall", default="")
    parser.add_argument("--cut", default="")
    parser.add_argument("--grow", default="")
    parser.add_argument("--slow", default="")
    parser.add_argument("--without", action="append", default=[])
    parser.add_argument("--sent-log", default="")
    args = parser.parse_args()
    logging.basicConfig(level=logging.WARNING)
    warnings.filterwarnings("ignore", "write permissions assigned to anonymous user")

    if args.mute:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        print("PORT", listener.getsockname()[1], flush=True)
        while True:
            time.sleep(3600)

    authorizer = DummyAuthorizer()
    if args.user:
        authorizer.add_user(args.user, args.password, args.root, perm="elradfmw")
    else:
        authorizer.add_anonymous(args.root, perm="elradfmw")

    class Handler(FTPHandler):
        use_sendfile = False
        # Names that are not UTF-8 travel as their bytes, as on a real server.
        unicode_errors = "surrogateescape"

        def ftp_NLST(self, path):
            if not args.hostile:
                return super().ftp_NLST(path)
            names = sorted(os.listdir(self.fs.ftp2fs(self.fs.cwd)))
            names += ["../escape.log", "sub/inner.log", "..", "back\\slash.log", ""]
            data = "".join(name + "\r\n" for name in names).encode("utf8")
            self.push_dtp_data(data, cmd="NLST")
            return path

    grown = set()

    def name_of(path):
        return os.path.basename(path)

    lacking = {command.upper() for command in args.without}

    class Handler2(Handler):
        def pre_process_command(self, line, cmd, arg):
            if cmd.upper() in lacking:
                self.respond("502 Command not implemented.")
                return
            super().pre_process_command(line, cmd, arg)

        def ftp_RETR(self, file):
            name = name_of(file)
            self.retr_name, self.retr_offset = name, self._restart_position
            if name == args.refuse:
                self.respond("550 Refused for the test.")
                return
            if name in (args.stall, args.cut, args.slow):
                with open(file, "rb") as f:
                    f.seek(self._restart_position)
                    data = f.read()
                self._restart_position = 0
                if name == args.slow:
                    self.push_dtp_data(SlowProducer(data), isproducer=True, file=None, cmd="RETR")
                    return file
                if name == args.stall:
                    self.respond("150 Sending nothing for the test.")
                    return file
                self.push_dtp_data(data[: len(data) // 2], file=None, cmd="RETR")
                return file
            result = super().ftp_RETR(file)
            if name == args.grow and name not in grown:
                grown.add(name)
                with open(file, "ab") as f:
                    f.write(b"a line logged during the transfer\n")
            return result

    class SlowProducer:
        def __init__(self, data):
            self.data = data

        def more(self):
            if not self.data:
                return b""
            time.sleep(1)
            data, self.data = self.data[:65536], self.data[65536:]
            return data

    Handler = Handler2

    class DyingDTP(DTPHandler):
        sent = 0

        def send(self, data):
            n = super().send(data)
            DyingDTP.sent += n
            if args.die_after and DyingDTP.sent >= args.die_after:
                os._exit(3)
            return n

    class CountingDTP(DyingDTP):
        def close(self):
            if args.sent_log and self.cmd == "RETR" and not getattr(self, "logged", False):
                self.logged = True
                control = self.cmd_channel
                with open(args.sent_log, "a") as f:
                    f.write(f"{control.retr_name} {control.retr_offset} {self.tot_bytes_sent}\n")
            super().close()

    Handler.authorizer = authorizer
    Handler.dtp_handler = CountingDTP
    Handler.banner = "test server ready"
    Handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT", server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    sys.exit(main())
