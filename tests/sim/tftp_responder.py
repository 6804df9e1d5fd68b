#!/usr/bin/python3
"""TFTP responder for the network tests: plays a device's TFTP service.

Written from RFC 1350 and the devices' dialect, not from the C++ client. Like a device, it answers
from its own port (69) for the whole transfer, runs one transfer at a time, names what it receives
after the write request and checks that the data adds up to the number the name gives (the
32-bit sum of the bytes, written as a signed decimal); a mismatch is answered with ERROR 0
"Checksum error" instead of the last ACK. Standard library only.

    tftp_responder.py --root DIR [--address 0.0.0.0] [--port 69] [--mode MODE] [--fail-at N]
                      [--stray-from IP] [--retransmit-ms 300] [--capture IFNAME [--capture-only]]

Read requests name "AA52" (served from DIR/AA52) or any other file (DIR/<name>); written files
are stored as DIR/<name>. Modes:
    normal          as above
    silent          answers nothing at all
    mute            acknowledges a write request (or sends the first block of a read) and then
                    answers nothing
    checksum-error  answers the first DATA block of a write with ERROR 0 "Checksum error"
    fail-first      the first write is no longer answered from block N (--fail-at, default 2) on;
                    every later transfer is normal
    stray           after acknowledging block 1 of a write, sends an ACK of block 2 and a DATA
                    block to the client from a third address (--stray-from, an address of this
                    namespace) and reports what comes back there

--capture IFNAME also reads every IPv4/UDP frame that arrives on the interface (a packet socket)
and reports its fields, with both checksums verified here; --capture-only serves no TFTP at all.

Standard output, one JSON object per line: {"ready": true} once listening, then events:
    {"event": "request", "op": "WRQ"|"RRQ", "name": ..., "mode": ..., "from": "ip:port"}
    {"event": "written", "name": ..., "length": n, "checksum_ok": bool, "from": ...}
    {"event": "read", "name": ..., "length": n}
    {"event": "reset", "hex": ...}            a short datagram that is no TFTP packet (the tool's
                                              reset between two passes)
    {"event": "stray_answer", "hex": ..., "from": ...}
    {"event": "error", "code": n, "text": ..., "from": ...}   an ERROR packet received
    {"event": "unanswered", "block": n}       a DATA block left unanswered (mute, fail-first)
    {"event": "frame", "length": n, "dst_mac": "aa:bb:..", "src_mac": ..., "ttl": n, "id": n,
     "total_length": n, "udp_length": n, "src": "ip:port", "dst": "ip:port", "payload_length": n,
     "ip_checksum_ok": bool, "udp_checksum_ok": bool}
    {"event": "ignored", "hex": ..., "from": ...}
"""

import argparse
import json
import os
import select
import socket
import struct
import sys
import time

RRQ, WRQ, DATA, ACK, ERROR = 1, 2, 3, 4, 5
BLOCK = 512


def emit(**fields):
    sys.stdout.write(json.dumps(fields) + "\n")
    sys.stdout.flush()


def addr_text(addr):
    return "%s:%d" % addr


def ones_complement_sum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total


def frame_fields(frame):
    """The fields of an Ethernet II / IPv4 / UDP frame, or None for anything else."""
    if len(frame) < 42 or frame[12:14] != b"\x08\x00" or frame[14] >> 4 != 4 or frame[23] != 17:
        return None
    header_length = (frame[14] & 0x0F) * 4
    ip = frame[14:14 + header_length]
    total_length, ident = struct.unpack("!HH", ip[2:6])
    udp = frame[14 + header_length:14 + total_length]
    if len(udp) < 8:
        return None
    sport, dport, udp_length, udp_checksum = struct.unpack("!HHHH", udp[:8])
    pseudo = ip[12:20] + struct.pack("!BBH", 0, 17, udp_length)
    mac = lambda b: ":".join("%02x" % x for x in b)
    return {"length": len(frame), "dst_mac": mac(frame[0:6]), "src_mac": mac(frame[6:12]), "ttl": ip[8],
            "id": ident, "total_length": total_length, "udp_length": udp_length,
            "src": "%s:%d" % (socket.inet_ntoa(ip[12:16]), sport),
            "dst": "%s:%d" % (socket.inet_ntoa(ip[16:20]), dport),
            "payload_length": udp_length - 8,
            "ip_checksum_ok": ones_complement_sum(ip) == 0xFFFF,
            "udp_checksum_ok": udp_checksum != 0 and ones_complement_sum(pseudo + udp[:udp_length]) == 0xFFFF}


def int32_text(value):
    value &= 0xFFFFFFFF
    return str(value - (1 << 32) if value >= (1 << 31) else value)


class Responder:
    def __init__(self, args):
        self.args = args
        self.sock = None
        if not args.capture_only:
            self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.sock.bind((args.address, args.port))
        self.capture = None
        if args.capture:
            self.capture = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0003))
            self.capture.bind((args.capture, 0))
        self.stray = None
        if args.mode == "stray":
            self.stray = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.stray.bind((args.stray_from, 0))
        self.transfer = None     # the one transfer in progress
        self.finished = None     # (peer, block) of the last completed write, to re-ACK its end
        self.writes = 0

    def send(self, data, addr):
        self.sock.sendto(data, addr)

    def error(self, addr, code, text):
        self.send(struct.pack("!HH", ERROR, code) + text.encode("latin-1") + b"\0", addr)

    # ---- requests

    def on_request(self, op, payload, addr):
        parts = payload.split(b"\0")
        name = parts[0].decode("latin-1") if parts else ""
        mode = parts[1].decode("latin-1") if len(parts) > 1 else ""
        emit(event="request", op="RRQ" if op == RRQ else "WRQ", name=name, mode=mode, **{"from": addr_text(addr)})
        if self.args.mode == "silent":
            return
        if op == WRQ:
            self.writes += 1
            failing = self.args.mode == "fail-first" and self.writes == 1
            self.transfer = {"op": WRQ, "peer": addr, "name": name, "next": 1, "data": bytearray(),
                             "fail_at": self.args.fail_at if failing else None, "muted": False}
            self.send(struct.pack("!HH", ACK, 0), addr)
            if self.args.mode == "mute":
                self.transfer["muted"] = True
            return
        path = os.path.join(self.args.root, name)
        try:
            with open(path, "rb") as f:
                content = f.read()
        except OSError:
            self.error(addr, 1, "File not found")
            return
        self.transfer = {"op": RRQ, "peer": addr, "name": name, "content": content, "block": 1, "sent": 0,
                         "tries": 0, "muted": False}
        self.send_block()
        if self.args.mode == "mute":
            self.transfer["muted"] = True

    # ---- writes

    def on_data(self, block, payload, addr):
        t = self.transfer
        if t is None or t["op"] != WRQ:
            if self.finished == (addr, block):  # our last ACK was lost
                self.send(struct.pack("!HH", ACK, block), addr)
            else:
                emit(event="ignored", hex=payload[:16].hex(), block=block, **{"from": addr_text(addr)})
            return
        if t["fail_at"] is not None and block >= t["fail_at"]:
            t["muted"] = True
        if t["muted"]:
            emit(event="unanswered", block=block)
            return
        if block == (t["next"] - 1) & 0xFFFF:
            self.send(struct.pack("!HH", ACK, block), addr)
            return
        if block != t["next"] & 0xFFFF:
            return
        if self.args.mode == "checksum-error":
            self.error(addr, 0, "Checksum error")
            self.transfer = None
            return
        t["data"] += payload
        t["next"] += 1
        if len(payload) == BLOCK:
            self.send(struct.pack("!HH", ACK, block), addr)
            if block == 1 and self.stray is not None:
                self.send_strays(addr)
            return
        ok = int32_text(sum(t["data"])) == t["name"]
        if ok:
            with open(os.path.join(self.args.root, t["name"]), "wb") as f:
                f.write(t["data"])
            self.send(struct.pack("!HH", ACK, block), addr)
            self.finished = (addr, block)
        else:
            self.error(addr, 0, "Checksum error")
        emit(event="written", name=t["name"], length=len(t["data"]), checksum_ok=ok, **{"from": addr_text(addr)})
        self.transfer = None

    def send_strays(self, client):
        self.stray.sendto(struct.pack("!HH", ACK, 2), client)
        self.stray.sendto(struct.pack("!HH", DATA, 2) + b"stray", client)

    # ---- reads

    def send_block(self):
        t = self.transfer
        start = (t["block"] - 1) * BLOCK
        self.send(struct.pack("!HH", DATA, t["block"] & 0xFFFF) + t["content"][start:start + BLOCK], t["peer"])
        t["sent"] = time.monotonic()

    def on_ack(self, block, addr):
        t = self.transfer
        if t is None or t["op"] != RRQ or t["muted"] or block != t["block"] & 0xFFFF:
            return  # a repeated ACK never makes us send a block again
        if (t["block"] - 1) * BLOCK + BLOCK > len(t["content"]):
            emit(event="read", name=t["name"], length=len(t["content"]))
            self.transfer = None
            return
        t["block"] += 1
        t["tries"] = 0
        self.send_block()

    def on_timer(self):
        t = self.transfer
        if t is None or t["op"] != RRQ or t["muted"]:
            return
        if time.monotonic() - t["sent"] >= self.args.retransmit_ms / 1000.0:
            t["tries"] += 1
            if t["tries"] > 10:
                self.transfer = None
                return
            self.send_block()

    # ---- the loop

    def on_datagram(self, data, addr):
        if len(data) < 4 or struct.unpack("!H", data[:2])[0] not in (RRQ, WRQ, DATA, ACK, ERROR):
            if 0 < len(data) < 4:
                emit(event="reset", hex=data.hex())
                self.transfer = None
            else:
                emit(event="ignored", hex=data[:64].hex(), **{"from": addr_text(addr)})
            return
        op, word = struct.unpack("!HH", data[:4])
        t = self.transfer
        if op in (RRQ, WRQ):
            self.on_request(op, data[2:], addr)
        elif t is not None and addr != t["peer"] and not (op == DATA and self.finished == (addr, word)):
            emit(event="ignored", hex=data[:64].hex(), **{"from": addr_text(addr)})
        elif op == DATA:
            self.on_data(word, data[4:], addr)
        elif op == ACK:
            self.on_ack(word, addr)
        elif op == ERROR:
            text = data[4:].split(b"\0")[0].decode("latin-1")
            emit(event="error", code=word, text=text, **{"from": addr_text(addr)})
            self.transfer = None

    def run(self):
        emit(ready=True)
        sockets = [s for s in (self.sock, self.stray, self.capture) if s is not None]
        while True:
            readable, _, _ = select.select(sockets, [], [], 0.02)
            for s in readable:
                data, addr = s.recvfrom(65536)
                if s is self.capture:
                    fields = frame_fields(data) if addr[2] != socket.PACKET_OUTGOING else None
                    if fields:
                        emit(event="frame", **fields)
                elif s is self.stray:
                    emit(event="stray_answer", hex=data.hex(), **{"from": addr_text(addr)})
                else:
                    self.on_datagram(data, addr)
            self.on_timer()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--address", default="0.0.0.0")
    parser.add_argument("--port", type=int, default=69)
    parser.add_argument("--mode", default="normal",
                        choices=["normal", "silent", "mute", "checksum-error", "fail-first", "stray"])
    parser.add_argument("--fail-at", type=int, default=2)
    parser.add_argument("--stray-from", default="")
    parser.add_argument("--retransmit-ms", type=int, default=300)
    parser.add_argument("--capture", default="")
    parser.add_argument("--capture-only", action="store_true")
    args = parser.parse_args()
    try:
        Responder(args).run()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
