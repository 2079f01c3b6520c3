"""An X display in front of another that passes everything through, except that
the server refuses every XInput 2 selection of raw events: the selection reaches
it naming a device that does not exist, so the real server answers with its own
error, in its place in the stream. Used as DISPLAY=RefusingDisplay(...).display."""

import os
import re
import socket
import struct
import subprocess
import threading

SOCKETS = "/tmp/.X11-unix"
# XISelectEvents, and the raw event types whose selection is refused.
SELECT_EVENTS = 46
RAW_KEY_PRESS, RAW_BUTTON_PRESS, RAW_MOTION = 13, 15, 17
NO_SUCH_DEVICE = 0x7FFF


def xinput_opcode(display, env):
    out = subprocess.run(["xdpyinfo", "-display", display, "-queryExtensions"], env=env,
                         capture_output=True, text=True, check=True).stdout
    found = re.search(r"XInputExtension\s+\(opcode: (\d+)", out)
    if not found:
        raise RuntimeError(f"{display} has no XInputExtension")
    return int(found.group(1))


def read_exactly(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def padded(n):
    return (n + 3) & ~3


class RefusingDisplay:
    def __init__(self, display, env):
        self.target = os.path.join(SOCKETS, "X" + display.lstrip(":").split(".")[0])
        self.opcode = xinput_opcode(display, env)
        self.refused = 0
        number = next(n for n in range(200, 300)
                      if not os.path.exists(os.path.join(SOCKETS, f"X{n}"))
                      and not os.path.exists(f"/tmp/.X{n}-lock"))
        self.display = f":{number}"
        self.path = os.path.join(SOCKETS, f"X{number}")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(16)
        threading.Thread(target=self.accept, daemon=True).start()

    def close(self):
        self.listener.close()
        os.unlink(self.path)

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.target)
            threading.Thread(target=self.copy, args=(server, client), daemon=True).start()
            threading.Thread(target=self.requests, args=(client, server), daemon=True).start()

    @staticmethod
    def copy(source, sink):
        try:
            while chunk := source.recv(65536):
                sink.sendall(chunk)
        except OSError:
            pass
        finally:
            sink.close()

    def requests(self, client, server):
        try:
            setup = read_exactly(client, 12)
            order = "<" if setup[0] == ord("l") else ">"
            name_len, data_len = struct.unpack(order + "HH", setup[6:10])
            server.sendall(setup + read_exactly(client, padded(name_len) + padded(data_len)))
            while True:
                head = read_exactly(client, 4)
                length = struct.unpack(order + "H", head[2:4])[0]
                if length == 0:  # BIG-REQUESTS
                    extra = read_exactly(client, 4)
                    head += extra
                    length = struct.unpack(order + "I", extra)[0]
                body = bytearray(read_exactly(client, length * 4 - len(head)))
                if head[0] == self.opcode and head[1] == SELECT_EVENTS:
                    self.refuse(order, body)
                server.sendall(head + body)
        except (EOFError, OSError):
            pass
        finally:
            server.close()

    def refuse(self, order, body):
        """Points each mask that selects raw events at a device that is not there."""
        count = struct.unpack(order + "H", body[4:6])[0]
        at = 8
        for _ in range(count):
            mask_len = struct.unpack(order + "H", body[at + 2:at + 4])[0]
            mask = int.from_bytes(body[at + 4:at + 4 + mask_len * 4], "little")
            if mask & ((1 << RAW_KEY_PRESS) | (1 << RAW_BUTTON_PRESS) | (1 << RAW_MOTION)):
                body[at:at + 2] = struct.pack(order + "H", NO_SUCH_DEVICE)
                self.refused += 1
            at += 4 + mask_len * 4
