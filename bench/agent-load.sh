#!/usr/bin/env bash
# The agent link under load: the running application under Xvfb, Agents on,
# then CLIENTS concurrent agents (32), each a process of its own given
# "Allow … Until Quit" at its first request, sending REQUESTS requests each
# (50), mixing `pictrove last --json`,
# `pictrove history search … --json` and MCP tools/call through pictrove-mcp,
# while hostile peers attack the link: one connects to the attestation socket
# and sends nothing, one sends 1 MB of garbage, one opens 1,000 connections,
# one writes a request file it does not own. A full-screen capture by its
# shortcut is timed in the middle of it.
#
# Prints: requests answered exactly once (a result, or the rate-limit or busy
# answer), requests lost, how many were refused as busy and how many by the
# rate limit, the time to each answer (median and 99th percentile, of all
# answers and of those performed), the application's open descriptors before and after,
# its resident memory at rest, as the load starts (the first answers have
# started the text worker) and after it (once the idle worker has ended),
# files left in the control folder, what became of the foreign request file,
# text workers left running, the capture
# time, and the machine's load average. Then the floor: the same clients,
# with /bin/true in place of the command-line tool and a server that only
# echoes each request's line in place of the MCP server, and the ratio of
# the 99th percentiles. Goal: nothing lost, nothing left
# behind, memory back within 10 % of where it was at rest, the capture still
# works, and no request refused as busy while no approval is pending.
#
# Run it on cores of its own: taskset -c 2-4 bench/agent-load.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
clients=${CLIENTS:-32}
requests=${REQUESTS:-50}

if [ -z "${PICTROVE_BENCH_INSIDE:-}" ]; then
  export PICTROVE_BENCH_INSIDE=1
  exec "$root/tests/with-xvfb" --screen 1920x1080x24 dbus-run-session -- "$0" "$@"
fi

app="$root/build/bundle/Pictrove"
tool="$root/build/bundle/Helpers/pictrove"
mcp="$root/build/bundle/Helpers/pictrove-mcp"
[ -x "$app" ] || { echo "Build first: scripts/build" >&2; exit 1; }

work=$(mktemp -d "$root/build/bench-load.XXXXXX")
# The runtime folder is in memory, as a person's is (/run/user/…).
run=$(mktemp -d /dev/shm/pictrove-bench-run.XXXXXX)
pids=()
cleanup() {
  [ "$BASHPID" = "$$" ] || return 0
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work" "$run"
}
trap cleanup EXIT

home="$work/home"
mkdir -p "$home/.config/pictrove" "$home/shots"
export HOME="$home" XDG_RUNTIME_DIR="$run" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state"
control="$XDG_RUNTIME_DIR/K4TQ9ZV7MX.dev.lumvik.pictrove.agent/AgentControl"
socket="$XDG_RUNTIME_DIR/K4TQ9ZV7MX.dev.lumvik.pictrove.agent/attest"
cat > "$home/.config/pictrove/defaults.json" <<JSON
{"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": "$home/shots",
                    "afterScreenshot": "save"},
 "agents.v1": {"enabled": true, "commandLine": true, "mcp": true, "requestsPerMinute": 60, "longestClip": 30}}
JSON

openbox >/dev/null 2>&1 & pids+=($!)
trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 & pids+=($!)
sleep 1
"$app" >"$work/app.log" 2>&1 & app_pid=$!; pids+=($app_pid)
for _ in $(seq 300); do [ -f "$control/connection.json" ] && break; sleep 0.05; done
[ -f "$control/connection.json" ] || { echo "The application's agent link did not start." >&2; exit 1; }

# A capture for the agents to ask about, by the full-screen shortcut.
capture() {
  local before t0
  before=$(ls "$home/shots" | wc -l)
  t0=$(date +%s%N)
  xdotool key --clearmodifiers ctrl+shift+3
  for _ in $(seq 1000); do
    if [ "$(ls "$home/shots" | wc -l)" -gt "$before" ]; then echo $(( ($(date +%s%N) - t0) / 1000000 )); return; fi
    sleep 0.01
  done
  echo none
}
[ "$(capture)" != none ] || { echo "The full-screen shortcut made no capture." >&2; exit 1; }

# Each agent's first request waits for the person: an approver answers
# every approval alert "Allow … Until Quit" before the load runs. Each agent
# makes its own first request, so the rules are its own.
approver() {
  while [ ! -e "$work/stop-approver" ]; do
    local alert
    if alert=$(timeout 1 xdotool search --onlyvisible --name "^Pictrove Agent Request$" 2>/dev/null); then
      xdotool windowactivate --sync "${alert%%$'\n'*}" 2>/dev/null || continue
      sleep 0.2
      xdotool key --clearmodifiers Tab Tab space
      echo >>"$work/approvals"
    fi
    sleep 0.2
  done
}
approver & pids+=($!)

rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$app_pid/status"; }
memory() { awk '/^Rss(Anon|File)/ { printf "%s %.0f MB  ", $1, $2 / 1024 }' "/proc/$app_pid/status"; }
fds() { ls "/proc/$app_pid/fd" | wc -l; }
# The application's CPU time so far, in clock ticks (user and system).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
rss_before=$(rss_kb)
memory_before=$(memory)
fds_before=$(fds)

cat > "$work/clients.py" <<'PY'
# Each agent is a process of its own, as real agents are. Threads of one
# process would take turns at the interpreter's lock, and that queue of the
# clients' own would be timed as the link's.
import json, multiprocessing, os, random, socket, subprocess, sys, threading, time
tool, mcp, sock_path, control, clients, requests, work, mode = sys.argv[1:9]
clients, requests = int(clients), int(requests)
known = {0, 1, 6, 7, 9}  # a result (done, failed or feature off), the rate limit, busy
busy = 9
tally = {"answered": 0, "lost": 0, "codes": {}, "times": {}}

def count(code, detail="", took=None, kind=""):
    if took is not None:
        for key in ("every answer", "answers performed" if code in (0, 1, 7) else None, kind):
            if key:
                tally["times"].setdefault(key, []).append(took)
    if code not in known:
        with open(os.path.join(work, "lost.txt"), "a") as f:
            f.write(f"{code}: {detail}\n")
    if code in known:
        tally["answered"] += 1
    else:
        tally["lost"] += 1
    tally["codes"][code] = tally["codes"].get(code, 0) + 1

def start_server():
    server = subprocess.Popen([mcp], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    server.stdin.write(json.dumps({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {
        "protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "load-client", "version": "1"}}}) + "\n")
    server.stdin.write('{"jsonrpc":"2.0","method":"notifications/initialized"}\n')
    server.stdout.readline()
    return server

def client(n, go, results):
    rnd = random.Random(n)
    # Started before the load, so the load times round trips of a server
    # already running.
    server = start_server()
    # The agent's first request waits for the person: the approver answers
    # "Allow … Until Quit", which covers both channels of this process. While
    # another agent's alert is up it is told busy, and asks again.
    first = "unanswered"
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline:
        run = subprocess.run([tool, "last", "--json"], capture_output=True, timeout=320)
        first = run.returncode
        if first != busy:
            break
        time.sleep(0.3)
    results.put(first)
    go.wait()
    next_id = 100
    for _ in range(requests):
        kind = rnd.choice(("last", "search", "mcp"))
        if kind != "mcp":
            words = ["last", "--json"] if kind == "last" else ["history", "search", "invoice", "--json"]
            try:
                t0 = time.monotonic()
                run = subprocess.run([tool] + words, capture_output=True, timeout=320)
                count(run.returncode, " ".join(words) + " " + run.stdout.decode() + run.stderr.decode(),
                      time.monotonic() - t0, "command-line answers")
            except subprocess.TimeoutExpired:
                count("timeout")
            continue
        next_id += 1
        t0 = time.monotonic()
        server.stdin.write(json.dumps({"jsonrpc": "2.0", "id": next_id, "method": "tools/call",
                                       "params": {"name": "get_last_capture", "arguments": {}}}) + "\n")
        line = server.stdout.readline()
        took = time.monotonic() - t0
        try:
            answer = json.loads(line)
            if answer.get("id") != next_id:
                count("wrong id")
                continue
            result = answer.get("result", {})
            if not result.get("isError"):
                count(0, took=took, kind="MCP answers")
            else:
                count(json.loads(result["content"][0]["text"]).get("code"), line, took, "MCP answers")
        except Exception:
            count("unreadable")
    server.stdin.close()
    server.wait(timeout=30)
    results.put(tally)

def silent():
    s = socket.socket(socket.AF_UNIX)
    s.connect(sock_path)
    time.sleep(30)
    s.close()

def garbage():
    s = socket.socket(socket.AF_UNIX)
    s.connect(sock_path)
    try:
        s.sendall(os.urandom(1 << 20))
    except OSError:
        pass
    s.close()

def many():
    held = []
    for _ in range(1000):
        try:
            s = socket.socket(socket.AF_UNIX)
            s.setblocking(False)
            s.connect_ex(sock_path)
            held.append(s)
        except OSError:
            break
    time.sleep(10)
    for s in held:
        s.close()

def foreign():
    # A request file of another owner, given away before it appears in the
    # folder (as another user's file would be): the application must delete
    # it and answer nothing.
    name = "0F0F0F0F-0000-4000-8000-000000000000"
    # Made beside the control folder, on its file system, so it can be moved in.
    outside = os.path.join(os.path.dirname(control), name + ".request")
    with open(outside, "w") as f:
        f.write('{"token":"x","channel":"commandLine","client":"x","arguments":["last"],"workingDirectory":"/"}')
    try:
        os.chown(outside, 65534, 65534)
    except PermissionError:
        with open(os.path.join(work, "foreign.txt"), "w") as f:
            f.write("not run (giving a file away needs root)")
        return
    path = os.path.join(control, name + ".request")
    os.rename(outside, path)
    answer = os.path.join(control, name + ".response")
    deadline = time.time() + 10
    while os.path.lexists(path) and time.time() < deadline:
        time.sleep(0.05)
    time.sleep(2)  # time for an answer that should not come
    outcome = ("left in the folder" if os.path.lexists(path) else
               "ANSWERED" if os.path.lexists(answer) else "deleted, no answer")
    with open(os.path.join(work, "foreign.txt"), "w") as f:
        f.write(outcome)

# The agents are forked before any thread of this process starts.
processes = multiprocessing.get_context("fork")
go, results = processes.Event(), processes.Queue()
agents = [processes.Process(target=client, args=(n, go, results)) for n in range(clients)]
for agent in agents: agent.start()
firsts = {}
for _ in agents:
    first = results.get()
    firsts[first] = firsts.get(first, 0) + 1
if mode == "load":
    with open(os.path.join(work, "first.txt"), "w") as f:
        f.write(f"exit codes {firsts} of {clients} agents' first requests")
    with open(os.path.join(work, "ready"), "w") as f:
        f.write("")
hostile = [threading.Thread(target=f) for f in (silent, garbage, many, foreign)] if mode == "load" else []
start = time.time()
for t in hostile: t.start()
go.set()
for _ in agents:
    part = results.get()
    tally["answered"] += part["answered"]
    tally["lost"] += part["lost"]
    for code, number in part["codes"].items():
        tally["codes"][code] = tally["codes"].get(code, 0) + number
    for key, times in part["times"].items():
        tally["times"].setdefault(key, []).extend(times)
clients_seconds = time.time() - start
for agent in agents: agent.join()
for t in hostile: t.join()
with open(os.path.join(work, "tally-floor.json" if mode == "floor" else "tally.json"), "w") as f:
    json.dump({"seconds": time.time() - start, "clients seconds": clients_seconds, "clients start": start,
               "clients end": start + clients_seconds, **tally}, f, default=str)
PY
# An interpreter's answers are never remembered (which script it runs can't
# be told from outside), so the agents run on a copy of it under a name of
# their own, as a program of its own would.
# The interpreter itself, not what `python3` names on the path: a version
# manager's shim there is a script that runs what its own name says, and
# under another name runs nothing.
cp "$(python3 -c 'import os, sys; print(os.path.realpath(sys.executable))')" "$work/bench-agent"
"$work/bench-agent" "$work/clients.py" "$tool" "$mcp" "$socket" "$control" "$clients" "$requests" "$work" load &
load=$!

# A full-screen capture by its shortcut while the load runs.
for _ in $(seq 3000); do [ -e "$work/ready" ] && break; kill -0 "$load" 2>/dev/null || break; sleep 0.1; done
if [ ! -e "$work/ready" ]; then
  kill -0 "$load" 2>/dev/null && echo "The agents' first requests weren't answered in 300 s." >&2 ||
    echo "The agents ended before their first requests were answered." >&2
  exit 1
fi
# Where the load starts: the first answers have started the text worker
# (redaction).
rss_start=$(rss_kb)
memory_start=$(memory)
cpu_start=$(cpu_ticks)
# Soon after the agents start, so that it falls among their requests when
# they take longer than a moment; the hostile peers go on for 30 s.
sleep 0.3
capture_start=$EPOCHREALTIME
capture_ms=$(capture)

wait "$load"
cpu_load=$(( $(cpu_ticks) - cpu_start ))
touch "$work/stop-approver"
# An idle text worker ends after a few seconds: memory is read well after.
sleep "${SETTLE:-20}"
rss_after=$(rss_kb)
memory_after=$(memory)
fds_after=$(fds)
workers_after=$(ps --ppid "$app_pid" -o comm= | grep -c '^pictrove-text' || true)
left=$(find "$control" -mindepth 1 ! -name connection.json | wc -l)
# The floor, once the load is over.
printf '#!/bin/sh\nexec grep --line-buffered -F "\\"id\\""\n' > "$work/echo-server"
chmod +x "$work/echo-server"
python3 "$work/clients.py" /bin/true "$work/echo-server" "$socket" "$control" "$clients" "$requests" "$work" floor
python3 - "$work/tally.json" "$clients" "$requests" "$work/tally-floor.json" <<PY
import json, sys
t = json.load(open(sys.argv[1]))
print(f"requests sent:             {int(sys.argv[2]) * int(sys.argv[3])} in {t['clients seconds']:.1f} s "
      f"(the hostile peers' {t['seconds']:.0f} s)")
print(f"answered exactly once:     {t['answered']}")
print(f"lost:                      {t['lost']}")
print(f"answers by code:           {t['codes']}")
codes = {str(k): v for k, v in t["codes"].items()}
performed = sum(v for k, v in codes.items() if k in ("0", "1", "7"))
print(f"performed:                 {performed} (a result: done, failed or the feature off)")
print(f"refused as busy:           {codes.get('9', 0)} (goal 0)")
print(f"refused by the rate limit: {codes.get('6', 0)} (at its highest, 60 a minute for all agents together)")
def quantile(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))] * 1000 if values else float("nan")
# The command line's times include starting the tool; MCP's are round trips
# of a server already running.
for label in ("every answer", "answers performed", "command-line answers", "MCP answers"):
    values = t["times"].get(label, [])
    print(f"time to {label + ':':<22}median {quantile(values, 0.5):.0f} ms, p99 {quantile(values, 0.99):.0f} ms, "
          f"max {quantile(values, 1.0):.0f} ms over {len(values)}")
print("                           (goal: p99 under 50 ms)")
floor = json.load(open(sys.argv[4]))
print("the floor (the same clients, /bin/true and an echoing server):")
# A refusal is answered without the work: only the performed requests say
# what the work costs.
ours, least = t["times"].get("answers performed", []), floor["times"].get("every answer", [])
print(f"  performed requests' p99 {quantile(ours, 0.99):.0f} ms over {len(ours)}: "
      f"{quantile(ours, 0.99) / quantile(least, 0.99):.2f}x the floor's p99")
for label in ("every answer", "command-line answers", "MCP answers"):
    ours, least = t["times"].get(label, []), floor["times"].get(label, [])
    print(f"  time to {label + ':':<22}median {quantile(least, 0.5):.0f} ms, p99 {quantile(least, 0.99):.0f} ms; "
          f"ours {quantile(ours, 0.99) / quantile(least, 0.99):.2f}x the floor's p99")
PY
# Against the load's length: how much of a core the application itself took.
awk -v t="$cpu_load" -v hz="$(getconf CLK_TCK)" -v f="$work/tally.json" 'BEGIN {
  getline line < f; match(line, /"seconds": [0-9.]+/); s = substr(line, RSTART + 11, RLENGTH - 11)
  printf "application CPU:           %.1f s during the load, %.2f of a core\n", t / hz, t / hz / s }'
echo "open descriptors:          $fds_before before, $fds_after after"
echo "resident memory:           $(( rss_before / 1024 )) MB at rest, $(( rss_start / 1024 )) MB as the load starts, $(( rss_after / 1024 )) MB after"
awk -v r="$rss_before" -v s="$rss_start" -v a="$rss_after" 'BEGIN {
  printf "                           %+.1f %% from rest (goal within 10 %%), %+.1f %% from the start of the load\n",
         (a - r) * 100 / r, (a - s) * 100 / s }'
echo "                           at rest:    $memory_before"
echo "                           load start: $memory_start"
echo "                           after:      $memory_after"
echo "files left in the folder:  $left"
echo "foreign request file:      $(cat "$work/foreign.txt" 2>/dev/null || echo "no outcome")"
echo "text workers left:         $workers_after"
python3 - "$work/tally.json" "$capture_start" "$capture_ms" <<'PY'
import json, sys
t, start, took = json.load(open(sys.argv[1])), float(sys.argv[2]), sys.argv[3]
when = ("while the agents sent their requests" if start < t["clients end"] else
        "after the agents' requests, while the hostile peers went on")
print(f"full-screen capture:       {took} ms, {when}")
PY
# Each agent asks on both channels, and "Until Quit" is given to that
# process for the library: its MCP requests need no second alert.
echo "approval alerts answered:  $(cat "$work/approvals" 2>/dev/null | wc -l) ($clients expected)"
echo "first requests:            $(cat "$work/first.txt")"
# Either file may be missing; that is no failure of the run.
{ cat "$work/lost.txt" 2>/dev/null || true; } | head -20
kill -0 "$app_pid" 2>/dev/null && echo "the application still runs" || echo "THE APPLICATION DIED"
echo "load average:              $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
