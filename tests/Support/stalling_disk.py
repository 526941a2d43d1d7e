#!/usr/bin/env python3
"""A disk that stops answering: a FUSE file system over a backing folder,
spoken to the kernel directly through /dev/fuse (no libfuse), which stops
answering writes when told, as a hung network share or a dead USB disk does.

Usage: stalling_disk.py BACKING MOUNTPOINT. Mounting needs root. Prints
"mounted" once the file system is up, or "failed: <why>" and exits. Reads
commands on its standard input: "stall" (writes and flushes to disk taken
from then on are held unanswered; interruptions are ignored, as a hung
server ignores them), "release" (answers what it held, and every later one).
Prints "held" when it first holds a request. Ends when its input closes.
"""
import ctypes
import errno
import os
import select
import struct
import sys

backing, mountpoint = sys.argv[1], sys.argv[2]

LOOKUP, FORGET, GETATTR, SETATTR = 1, 2, 3, 4
MKDIR, UNLINK, RMDIR, RENAME, LINK, OPEN, READ, WRITE, STATFS, RELEASE = 9, 10, 11, 12, 13, 14, 15, 16, 17, 18
FSYNC, FLUSH, INIT, OPENDIR, READDIR, RELEASEDIR, ACCESS, CREATE = 20, 25, 26, 27, 28, 29, 34, 35
BATCH_FORGET, RENAME2, DESTROY = 42, 45, 38
BIG_WRITES = 1 << 5
IN_HEADER = struct.Struct("<IIQQIIIHH")
OUT_HEADER = struct.Struct("<IiQ")
ATTR = struct.Struct("<QQQQQQIIIIIIIIII")


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


libc = ctypes.CDLL(None, use_errno=True)
device = os.open("/dev/fuse", os.O_RDWR | os.O_CLOEXEC)
options = "fd=%d,rootmode=40000,user_id=%d,group_id=%d" % (device, os.getuid(), os.getgid())
MS_NOSUID, MS_NODEV = 2, 4
if libc.mount(b"stalling-disk", mountpoint.encode(), b"fuse", MS_NOSUID | MS_NODEV, options.encode()) != 0:
    say("failed: " + os.strerror(ctypes.get_errno()))
    sys.exit(1)

paths = {1: backing}  # node id to backing path
nodes = {backing: 1}
files = {}  # handle to descriptor
stalled = False
held = []


def node(path):
    if path not in nodes:
        nodes[path] = len(paths) + 1
        paths[nodes[path]] = path
    return nodes[path]


def attr(path):
    s = os.lstat(path)
    return ATTR.pack(s.st_ino, s.st_size, s.st_blocks, int(s.st_atime), int(s.st_mtime), int(s.st_ctime),
                     s.st_atime_ns % 10**9, s.st_mtime_ns % 10**9, s.st_ctime_ns % 10**9, s.st_mode, s.st_nlink,
                     s.st_uid, s.st_gid, s.st_rdev, 4096, 0)


def entry(path):
    return struct.pack("<QQQQII", node(path), 0, 0, 0, 0, 0) + attr(path)


def reply(unique, error=0, body=b""):
    os.write(device, OUT_HEADER.pack(OUT_HEADER.size + len(body), -error, unique) + body)


def names(data):
    return [n.decode() for n in data.split(b"\0")[:-1]]


def handle(opcode, unique, nodeid, data):
    global stalled
    here = paths.get(nodeid, backing)
    if opcode == INIT:
        major, minor, readahead, flags = struct.unpack_from("<IIII", data)
        reply(unique, body=struct.pack("<IIIIHHIIHHI7I", 7, min(minor, 31), readahead, flags & BIG_WRITES, 16, 12,
                                       1 << 17, 1, 0, 0, 0, *([0] * 7)))
    elif opcode in (FORGET, BATCH_FORGET):
        pass
    elif opcode == LOOKUP:
        reply(unique, body=entry(os.path.join(here, names(data)[0])))
    elif opcode == GETATTR:
        reply(unique, body=struct.pack("<QII", 0, 0, 0) + attr(here))
    elif opcode == SETATTR:
        valid, _, fh, size = struct.unpack_from("<IIQQ", data)
        mode = struct.unpack_from("<I", data, 68)[0]
        if valid & 1:
            os.chmod(here, mode & 0o7777)
        if valid & 8:
            os.truncate(here, size)
        reply(unique, body=struct.pack("<QII", 0, 0, 0) + attr(here))
    elif opcode == MKDIR:
        mode, umask = struct.unpack_from("<II", data)
        path = os.path.join(here, names(data[8:])[0])
        os.mkdir(path, mode & ~umask)
        reply(unique, body=entry(path))
    elif opcode in (UNLINK, RMDIR):
        path = os.path.join(here, names(data)[0])
        (os.unlink if opcode == UNLINK else os.rmdir)(path)
        nodes.pop(path, None)
        reply(unique)
    elif opcode in (RENAME, RENAME2):
        newdir = struct.unpack_from("<Q", data)[0]
        flags = struct.unpack_from("<I", data, 8)[0] if opcode == RENAME2 else 0
        old, new = names(data[16 if opcode == RENAME2 else 8:])
        source, target = os.path.join(here, old), os.path.join(paths[newdir], new)
        if flags & 1 and os.path.lexists(target):
            return reply(unique, errno.EEXIST)
        if flags & ~1:
            return reply(unique, errno.EINVAL)
        os.rename(source, target)
        if source in nodes:
            paths[nodes[source]] = target
            nodes[target] = nodes.pop(source)
        reply(unique)
    elif opcode == LINK:
        old = paths[struct.unpack_from("<Q", data)[0]]
        path = os.path.join(here, names(data[8:])[0])
        os.link(old, path)
        reply(unique, body=entry(path))
    elif opcode in (OPEN, OPENDIR):
        flags = struct.unpack_from("<I", data)[0]
        fd = os.open(here, (flags & ~(os.O_CREAT | os.O_EXCL)) | os.O_CLOEXEC) if opcode == OPEN else -1
        files[unique] = fd
        reply(unique, body=struct.pack("<QII", unique, 0, 0))
    elif opcode == CREATE:
        flags, mode, umask = struct.unpack_from("<III", data)
        path = os.path.join(here, names(data[16:])[0])
        fd = os.open(path, flags | os.O_CLOEXEC, mode & ~umask)
        files[unique] = fd
        reply(unique, body=entry(path) + struct.pack("<QII", unique, 0, 0))
    elif opcode == READ:
        fh, offset, size = struct.unpack_from("<QQI", data)
        reply(unique, body=os.pread(files[fh], size, offset))
    elif opcode == WRITE:
        fh, offset, size = struct.unpack_from("<QQI", data)
        written = os.pwrite(files[fh], data[40:40 + size], offset)
        reply(unique, body=struct.pack("<II", written, 0))
    elif opcode == FSYNC:
        os.fsync(files[struct.unpack_from("<Q", data)[0]])
        reply(unique)
    elif opcode in (RELEASE, RELEASEDIR):
        fd = files.pop(struct.unpack_from("<Q", data)[0], -1)
        if fd >= 0:
            os.close(fd)
        reply(unique)
    elif opcode in (FLUSH, ACCESS):
        reply(unique)
    elif opcode == READDIR:
        fh, offset, size = struct.unpack_from("<QQI", data)
        listed = [".", ".."] + sorted(os.listdir(here))
        out = b""
        for at, name in enumerate(listed[offset:], start=offset + 1):
            raw = name.encode()
            record = struct.pack("<QQII", 1, at, len(raw), 0) + raw
            record += b"\0" * (-len(record) % 8)
            if len(out) + len(record) > size:
                break
            out += record
        reply(unique, body=out)
    elif opcode == STATFS:
        s = os.statvfs(backing)
        reply(unique, body=struct.pack("<QQQQQIIII6I", s.f_blocks, s.f_bfree, s.f_bavail, s.f_files, s.f_ffree,
                                       s.f_bsize, s.f_namemax, s.f_frsize, 0, *([0] * 6)))
    elif opcode == DESTROY:
        reply(unique)
        sys.exit(0)
    else:
        reply(unique, errno.ENOSYS)


say("mounted")
while True:
    ready, _, _ = select.select([device, sys.stdin], [], [])
    if sys.stdin in ready:
        command = sys.stdin.readline()
        if not command:
            break
        if command.strip() == "stall":
            stalled = True
        elif command.strip() == "release":
            stalled = False
            for request in held:
                handle(*request)
            held = []
    if device in ready:
        try:
            raw = os.read(device, (1 << 17) + 4096)
        except OSError as error:
            if error.errno in (errno.ENOENT, errno.EINTR, errno.EAGAIN):
                continue
            break
        length, opcode, unique, nodeid = IN_HEADER.unpack_from(raw)[:4]
        request = (opcode, unique, nodeid, raw[IN_HEADER.size:length])
        if stalled and opcode in (WRITE, FSYNC):
            if not held:
                say("held")
            held.append(request)
            continue
        try:
            handle(*request)
        except OSError as error:
            reply(unique, error.errno or errno.EIO)
os.close(device)
