# Aider's options, read by Python's argparse: prints what it made of its
# arguments as one JSON object, or {"error": ...} where it refused them.
import argparse
import json
import sys


class Refused(Exception):
    pass


class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise Refused(message)


parser = Parser(add_help=False)
parser.add_argument("-m", "--message")
parser.add_argument("--file")
parser.add_argument("--read")
parser.add_argument("--yes-always", action="store_true")
parser.add_argument("operands", nargs="*")
try:
    args = parser.parse_args()
except Refused as refused:
    sys.stdout.write(json.dumps({"error": str(refused)}))
    sys.exit(0)
out = {"flags": ["yes-always"] if args.yes_always else [], "operands": args.operands}
for name in ("message", "file", "read"):
    if getattr(args, name) is not None:
        out[name] = getattr(args, name)
sys.stdout.write(json.dumps(out))
