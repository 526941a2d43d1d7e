#!/bin/bash
# Time to the first streamed element through our local engine and through
# `curl -N`, against one stand-in Ollama-shaped server on this computer: the
# median of the runs for each, and the difference. Goal: ours within 5 ms of curl.
# Usage: bench/ai-first-token.sh [build-dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-20}"
cmake --build "$build" -j2 --target pictrove-ai-first-token-bench >/dev/null
work="$(mktemp -d)"
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

# Our engine lists the models once (the availability the settings show), then
# only asks, as curl does. The answer's first element comes at once, the rest
# after a pause, as a model would send it.
python3 - "$runs" > "$work/script.json" <<'PY'
import json, sys
runs = int(sys.argv[1])
tags = {"status": 200, "body": json.dumps({"models": [{"name": "bench"}]})}
chat = {"status": 200, "content_type": "application/x-ndjson", "delay_ms": 20,
        "lines": [json.dumps({"message": {"role": "assistant", "content": w}, "done": False}) for w in ("Hel", "lo")]
        + [json.dumps({"done": True})]}
print(json.dumps([tags] + [chat] * runs + [chat] * runs))
PY
python3 "$root/tests/SibraKit/SibraAI/standin_server.py" --script "$work/script.json" --log "$work/log" > "$work/port" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
address="http://127.0.0.1:$(head -1 "$work/port")"

"$build/bench/pictrove-ai-first-token-bench" "$address" "$runs" > "$work/ours"
body='{"model":"bench","messages":[{"role":"user","content":"Say hello"}],"stream":true}'
for _ in $(seq "$runs"); do
  # Time to the first byte of the body, the first element's line.
  curl -N -s --noproxy '*' -o /dev/null -w '%{time_starttransfer}\n' -H 'Content-Type: application/json' \
    -d "$body" "$address/api/chat" | awk '{ printf "%.3f\n", $1 * 1000 }'
done > "$work/curl"

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ours=$(median "$work/ours")
theirs=$(median "$work/curl")
echo "first element, median of $runs runs: ours ${ours} ms, curl -N ${theirs} ms"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio %.2f, difference %.2f ms (goal: within 5 ms)\n", (b > 0 ? a / b : 0), a - b }'
