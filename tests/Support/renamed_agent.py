# A program that claims to be another: it rewrites its own command line (as
# setproctitle does, through /proc/self/mem) to read as the interpreter
# running CLAIMED, keeps that script open and takes its name as the
# process's, then runs PROGRAM as its child and waits for it.
#   renamed_agent.py CLAIMED -- PROGRAM [ARGUMENT...]
import ctypes
import os
import subprocess
import sys

claimed, program = sys.argv[1], sys.argv[3:]
assert sys.argv[2] == "--"
fields = open("/proc/self/stat").read().rsplit(")", 1)[1].split()
start, end = int(fields[45]), int(fields[46])  # arg_start, arg_end
claim = ("/usr/bin/python3.11\0" + claimed + "\0").encode()
assert len(claim) <= end - start, "no room for the claim"
with open("/proc/self/mem", "r+b", buffering=0) as memory:
    memory.seek(start)
    memory.write(claim + b"\0" * (end - start - len(claim)))
held = open(claimed, "rb")
ctypes.CDLL(None).prctl(15, os.path.basename(claimed).encode(), 0, 0, 0)  # PR_SET_NAME
# What others read of it now: the script it claims.
print(open("/proc/self/cmdline", "rb").read().split(b"\0")[1].decode(), flush=True)
sys.exit(subprocess.run(program).returncode)
