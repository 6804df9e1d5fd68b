#!/usr/bin/python3
"""Device simulator for the network tests: plays field devices on the UDP text message protocol.

Written from the message format itself, not from the C++ code, so that it checks our code as an
independent reader and writer of the wire format. Standard library only.

    devsim.py --config devices.json --log received.jsonl

The configuration (JSON) lists the devices this process plays; all of them share one pair of
sockets, UDP 7778 (requests sent to a device) and 7011 (broadcasts), bound on every address of the
namespace the simulator runs in:

    {"server": "10.1.0.1:7777",           # where replies and events go (a SetParams with ServerIP and
                                           # ServerPort changes it for that device); default: the
                                           # requester's address, port 7777
     "devices": [
       {"id": "00:11:22:33:44:55", "type": "Ravik RF RDR", "ip": "10.1.0.2",
        "software": "2.1.0", "local_proc": 1, "voltage": "12.5", "server_ip": "10.9.9.9",
        "slaves": [{"id": "00:11:22:33:44:66", "type": "Ravik RF Slave", "software": "1.0"}]},
       {"id": "00:11:22:33:44:77", "type": "Ravik ESPA", "ip": "10.1.0.3"}]}

A request reaches the device named by its "SlaveId", else by its "Destination", else the master
whose "ip" the datagram was sent to, else the first master. Every device answers a DeviceScan
broadcast. Answers by "Type" ("RequestId" is echoed when the request had one):
    GetParams        Type GetParams, DeviceId, DeviceType, Voltage, SoftwareVersion and every
                     parameter the device holds (start values plus what SetParams stored)
    SetParams        stores the given keys (Date/Time too); Type SetParams, DeviceId
    IPChangeRequest  (to ReplyIP:ReplyPort) Type DeviceInfo, Subtype IPChange, DeviceId, DeviceType,
                     DeviceIP, DeviceIPSubnet, Gateway, SoftwareVersion
    LocalProc        Type LocalProc, Subtype as asked, DeviceId, LocalProcEnabled
    FieldUpdate      Type FieldUpdate, DeviceId; "Result" "Success" (or the device's
                     "update_result") when the request carries FileLength, else no Result
    Command          Type Command, Subtype as asked, DeviceId (Test adds Voltage)
    DeviceScan       (to ReplyIP:ReplyPort) Type DeviceInfo, Subtype DeviceScan, DeviceId,
                     DeviceType, DeviceIP, HostMAC, SoftwareVersion, LocalProc, ServerIP (the
                     server a SetParams told it, else the device's "server_ip", else empty)
Slaves' answers carry HostMAC = their master's id. Other types get no answer.

Control: one JSON object per line on standard input, one JSON answer per line on standard output
({"ok": true, ...} or {"ok": false, "error": ...}); the first output line is {"ready": true}.
    {"cmd": "mode", "device": ID or "*", "mode": "normal"|"silent"|"late"|"twice"|"wrong"|"garbage",
     "delay_ms": 500}     late: answer after delay_ms; twice: answer two times; wrong: answer with
                          another RequestId and DeviceId; garbage: answer with text that is no message
    {"cmd": "powerup", "device": ID, "software": "IAP 1.0"}       DeviceInfo/PowerUp to the server
    {"cmd": "badge", "device": ID, "badge": "1A2B", "buttons": 0, "rssi": 120, ...extra pairs}
    {"cmd": "send", "device": ID, "pairs": [["Type", "X"], ...], "to": "ip:port"}  any message
    {"cmd": "raw", "text": "...", "nul": true, "to": "ip:port"}    exact bytes (latin-1)
    {"cmd": "sync"}                                               answers once all before it is done
"to" defaults to the device's server. The log file gets one JSON line per received datagram:
{"from": "ip:port", "port": 7778|7011, "len": n, "nul": bool, "text": ..., "name": ...,
 "pairs": [[k, v], ...], "parsed": bool, "xml": bool (xml.etree accepted it)}.
Text travels as latin-1 (the wire's 8-bit text, byte for byte).
"""

import argparse
import heapq
import json
import os
import select
import socket
import sys
import time
import xml.etree.ElementTree as ET

UNICAST_PORT = 7778
BROADCAST_PORT = 7011
SERVER_PORT = 7777
IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)  # Linux value; older pythons lack the name


# ---- the text form, read and written from the format's own rules

def write_text(name, pairs):
    """The wire form: root tag, line feed and tab after every element, final line feed."""
    out = "<%s>\n\t" % name
    for key, value in pairs:
        out += "<%s>%s</%s>\n\t" % (key, value, key)
    return out + "\n</%s>" % name


class Message:
    """Root name and ordered pairs; keys compare without regard to ASCII letter case."""

    def __init__(self, name="", pairs=None):
        self.name = name
        self.pairs = []
        for k, v in pairs or []:
            self.set(k, v)

    def set(self, key, value):
        low = key.lower()
        for item in self.pairs:
            if item[0].lower() == low:
                item[1] = value
                return
        self.pairs.append([key, value])

    def get(self, key):
        low = key.lower()
        for k, v in self.pairs:
            if k.lower() == low:
                return v
        return ""

    def text(self):
        return write_text(self.name, self.pairs)


def parse_text(text):
    """Flattens the elements of a text into (name, pairs); None when no element is complete.

    An element is '<tag>' up to the first later '</tag>'; its content is either elements (parsed
    the same way) or, when it holds none, the value of the pair 'tag'. The name is the tag of the
    last complete element at the top. An element without its closing tag ends the reading."""
    text = text.split("\0", 1)[0]
    msg = Message()

    def level(s, depth):
        done = 0
        pos = 0
        while True:
            lt = s.find("<", pos)
            if lt < 0:
                break
            gt = s.find(">", lt + 1)
            if gt < 0:
                break
            tag = s[lt + 1:gt]
            closing = "</" + tag + ">"
            end = s.find(closing, gt)
            if end < 0:
                break
            content = s[gt + 1:end]
            pos = end + len(closing)
            if depth > 60 or level(content, depth + 1) == 0:
                msg.set(tag, content)
            msg.name = tag
            done += 1
        return done

    return msg if level(text, 0) else None


# ---- devices

class Device:
    def __init__(self, conf, master=None):
        self.id = conf["id"]
        self.type = conf.get("type", "Ravik RF RDR" if master is None else "Ravik RF Slave")
        self.master = master
        self.ip = conf.get("ip", master.ip if master else "")
        self.subnet = conf.get("subnet", "255.255.255.0")
        self.gateway = conf.get("gateway", "0.0.0.0")
        self.software = conf.get("software", "1.0.0")
        self.local_proc = str(conf.get("local_proc", 1))
        self.voltage = str(conf.get("voltage", "12.0"))
        self.update_result = conf.get("update_result", "Success")
        self.server = None  # (ip, port) once told by SetParams
        self.server_ip = conf.get("server_ip", "")  # what scan answers report before that
        self.params = dict(conf.get("params", {}))
        self.mode = "normal"
        self.delay_ms = 0
        self.slaves = [Device(s, self) for s in conf.get("slaves", [])]

    def host_mac(self):
        return self.master.id if self.master else self.id

    def base_reply(self, req_type, request):
        reply = Message("Ravik", [["Type", req_type]])
        if request.get("RequestId"):
            reply.set("RequestId", request.get("RequestId"))
        reply.set("DeviceId", self.id)
        if self.master:
            reply.set("HostMAC", self.host_mac())
        return reply

    def answer(self, request):
        """The reply to a request and whether it goes to the reply address; None for no reply."""
        t = request.get("Type")
        tl = t.lower()
        if tl == "getparams":
            r = self.base_reply("GetParams", request)
            r.set("DeviceType", self.type)
            r.set("Voltage", self.voltage)
            r.set("SoftwareVersion", self.software)
            for k, v in self.params.items():
                r.set(k, v)
            return r, False
        if tl == "setparams":
            for k, v in request.pairs:
                if k.lower() not in ("type", "requestid", "destination", "slaveid"):
                    self.params[k] = v
            if request.get("ServerIP") and request.get("ServerPort"):
                self.server = (request.get("ServerIP"), int(request.get("ServerPort")))
            return self.base_reply("SetParams", request), False
        if tl == "ipchangerequest":
            if request.get("NewIP"):
                self.ip = request.get("NewIP")
            if request.get("NewSubnet"):
                self.subnet = request.get("NewSubnet")
            if request.get("Gateway"):
                self.gateway = request.get("Gateway")
            r = self.base_reply("DeviceInfo", request)
            r.set("Subtype", "IPChange")
            r.set("DeviceType", self.type)
            r.set("DeviceIP", self.ip)
            r.set("DeviceIPSubnet", self.subnet)
            r.set("Gateway", self.gateway)
            r.set("SoftwareVersion", self.software)
            return r, True
        if tl == "localproc":
            r = self.base_reply("LocalProc", request)
            r.set("Subtype", request.get("Subtype"))
            r.set("LocalProcEnabled", self.local_proc)
            return r, False
        if tl == "fieldupdate":
            r = self.base_reply("FieldUpdate", request)
            if request.get("FileLength"):
                r.set("Result", self.update_result)
            return r, False
        if tl == "command":
            r = self.base_reply("Command", request)
            r.set("Subtype", request.get("Subtype"))
            if request.get("Subtype") == "Test":
                r.set("Voltage", self.voltage)
            return r, False
        if tl == "devicescan":
            r = Message("Ravik", [["Type", "DeviceInfo"], ["Subtype", "DeviceScan"]])
            if request.get("RequestId"):
                r.set("RequestId", request.get("RequestId"))
            for k, v in (("DeviceId", self.id), ("DeviceType", self.type), ("DeviceIP", self.ip),
                         ("HostMAC", self.host_mac()), ("SoftwareVersion", self.software),
                         ("LocalProc", self.local_proc),
                         ("ServerIP", self.server[0] if self.server else self.server_ip)):
                r.set(k, v)
            return r, True
        return None


class Simulator:
    def __init__(self, conf, log_path):
        self.masters = [Device(d) for d in conf.get("devices", [])]
        self.devices = []
        for m in self.masters:
            self.devices.append(m)
            self.devices.extend(m.slaves)
        self.default_server = parse_addr(conf["server"]) if conf.get("server") else None
        self.log = open(log_path, "a", encoding="utf-8") if log_path else None
        self.timers = []  # (due, seq, bytes, addr)
        self.seq = 0
        self.socks = {}
        for port in (UNICAST_PORT, BROADCAST_PORT):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
            s.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
            s.bind(("0.0.0.0", port))
            self.socks[s] = port
        self.tx = next(s for s, p in self.socks.items() if p == UNICAST_PORT)

    def find(self, device_id):
        for d in self.devices:
            if d.id.lower() == (device_id or "").lower():
                return d
        return None

    def server_of(self, device, requester=None):
        top = device.master or device
        for d in (device, top):
            if d.server:
                return d.server
        if self.default_server:
            return self.default_server
        if requester:
            return (requester[0], SERVER_PORT)
        return None

    # ---- receiving

    def receive(self, sock):
        data, anc, _flags, sender = sock.recvmsg(65535, socket.CMSG_SPACE(12))
        local_ip = None
        for level, kind, payload in anc:
            if level == socket.IPPROTO_IP and kind == IP_PKTINFO and len(payload) >= 12:
                local_ip = socket.inet_ntoa(payload[8:12])
        text = data.decode("latin-1")
        body = text.split("\0", 1)[0]
        msg = parse_text(text)
        try:
            ET.fromstring(body.encode("latin-1"))
            xml_ok = True
        except ET.ParseError:
            xml_ok = False
        self.write_log({"from": "%s:%d" % sender, "port": self.socks[sock], "to": local_ip,
                        "len": len(data), "nul": data.endswith(b"\0") and data.count(b"\0") == 1,
                        "text": body, "parsed": msg is not None,
                        "name": msg.name if msg else "", "pairs": msg.pairs if msg else [],
                        "xml": xml_ok})
        if msg is None or msg.name != "Ravik":
            return
        if msg.get("Type").lower() == "devicescan":
            for d in self.devices:
                self.respond(d, msg, sender)
            return
        device = self.route(msg, local_ip)
        if device:
            self.respond(device, msg, sender)

    def route(self, msg, local_ip):
        for key in ("SlaveId", "Destination"):
            if msg.get(key):
                return self.find(msg.get(key))
        for m in self.masters:
            if m.ip and m.ip == local_ip:
                return m
        return self.masters[0] if self.masters else None

    def respond(self, device, request, sender):
        if device.mode == "silent":
            return
        result = device.answer(request)
        if result is None:
            return
        reply, to_reply_address = result
        if to_reply_address and request.get("ReplyPort"):
            addr = (request.get("ReplyIP") or sender[0], int(request.get("ReplyPort")))
        else:
            addr = self.server_of(device, sender)
        if device.mode == "wrong":
            reply.set("RequestId", (request.get("RequestId") or "0") + "f00d")
            reply.set("DeviceId", "FF:FF:FF:FF:FF:FE")
        data = (b"<Ravik><Type>" if device.mode == "garbage" else reply.text().encode("latin-1")) + b"\0"
        delay = device.delay_ms / 1000.0 if device.mode == "late" else 0.0
        for _ in range(2 if device.mode == "twice" else 1):
            self.later(delay, data, addr)

    # ---- sending

    def later(self, delay, data, addr):
        self.seq += 1
        heapq.heappush(self.timers, (time.monotonic() + delay, self.seq, data, addr))

    def run_timers(self):
        now = time.monotonic()
        while self.timers and self.timers[0][0] <= now:
            _due, _seq, data, addr = heapq.heappop(self.timers)
            try:
                self.tx.sendto(data, addr)
            except OSError as e:
                print("devsim: send to %s failed: %s" % (addr, e), file=sys.stderr, flush=True)

    def send_message(self, device, pairs, to):
        addr = parse_addr(to) if to else self.server_of(device)
        if not addr:
            raise ValueError("no destination: give 'to' or a server")
        msg = Message("Ravik", pairs)
        self.later(0, msg.text().encode("latin-1") + b"\0", addr)

    # ---- control

    def command(self, line):
        req = json.loads(line)
        cmd = req.get("cmd")
        if cmd == "sync":
            self.run_timers()
            return {"ok": True, "pending": len(self.timers)}
        if cmd == "raw":
            data = req["text"].encode("latin-1") + (b"\0" if req.get("nul", True) else b"")
            self.later(0, data, parse_addr(req["to"]))
            return {"ok": True}
        targets = self.devices if req.get("device") == "*" else [self.find(req.get("device"))]
        if not targets or None in targets:
            return {"ok": False, "error": "unknown device %r" % req.get("device")}
        device = targets[0]
        if cmd == "mode":
            for d in targets:
                d.mode = req.get("mode", "normal")
                d.delay_ms = int(req.get("delay_ms", 0))
            return {"ok": True}
        if cmd == "powerup":
            pairs = [["Type", "DeviceInfo"], ["Subtype", "PowerUp"], ["DeviceId", device.id],
                     ["DeviceType", device.type], ["DeviceIP", device.ip], ["HostMAC", device.host_mac()],
                     ["SoftwareVersion", req.get("software", device.software)]]
            self.send_message(device, pairs, req.get("to"))
            return {"ok": True}
        if cmd == "badge":
            pairs = [["Type", "BadgeMessage"], ["DeviceId", device.id], ["Id", req.get("badge", "1")],
                     ["Buttons", str(req.get("buttons", 0))], ["Motion", str(req.get("motion", 0))],
                     ["Battery", str(req.get("battery", 0))], ["RSSI", str(req.get("rssi", 100))],
                     ["Noise", str(req.get("noise", 10))]]
            if device.master:
                pairs.append(["HostMAC", device.host_mac()])
            pairs += [list(p) for p in req.get("extra", [])]
            self.send_message(device, pairs, req.get("to"))
            return {"ok": True}
        if cmd == "send":
            self.send_message(device, [list(p) for p in req.get("pairs", [])], req.get("to"))
            return {"ok": True}
        return {"ok": False, "error": "unknown command %r" % cmd}

    def write_log(self, entry):
        if self.log:
            self.log.write(json.dumps(entry) + "\n")
            self.log.flush()

    def loop(self):
        print(json.dumps({"ready": True}), flush=True)
        stdin_open = True
        pending = b""
        while True:
            timeout = 0.5
            if self.timers:
                timeout = max(0.0, min(timeout, self.timers[0][0] - time.monotonic()))
            rlist = list(self.socks) + ([sys.stdin.fileno()] if stdin_open else [])
            ready, _, _ = select.select(rlist, [], [], timeout)
            for r in ready:
                if r in self.socks:
                    self.receive(r)
                    continue
                chunk = os.read(r, 65536)
                if not chunk:
                    stdin_open = False
                    return  # the test closed our input: done
                pending += chunk
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    if not line.strip():
                        continue
                    try:
                        answer = self.command(line.decode("utf-8"))
                    except (ValueError, KeyError, TypeError) as e:
                        answer = {"ok": False, "error": str(e)}
                    print(json.dumps(answer), flush=True)
            self.run_timers()


def parse_addr(text):
    host, _, port = text.rpartition(":")
    return (host, int(port))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--config", required=True, help="JSON file of the devices to play")
    ap.add_argument("--log", help="file that gets one JSON line per received datagram")
    args = ap.parse_args()
    with open(args.config, encoding="utf-8") as f:
        conf = json.load(f)
    try:
        Simulator(conf, args.log).loop()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
