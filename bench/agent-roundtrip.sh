#!/usr/bin/env bash
# Round trip of `pictrove last --json` (and, with the application, of
# `pictrove shot --screen 1 --json`): from starting the tool to its exit,
# median over repeated runs, with the approval already given.
#
#   bench/agent-roundtrip.sh link   the link alone: the tool against the
#                                   stand-in application of the tests
#                                   (build/tests/link-bundle), no display
#   bench/agent-roundtrip.sh app    the running application under Xvfb with
#                                   Agents on, after one capture by the
#                                   full-screen shortcut (so that there is a
#                                   last capture); each kind of request's first
#                                   approval alert is answered "Allow ... Until
#                                   Quit"
#
# RUNS=50 for more runs (the application's rate limit is set to 60 a minute,
# so keep app runs under that). Goal: well under the 100 ms polling period.
# For the app mode: ALERT_TITLE is the approval alert's window title and
# APPROVE_KEYS the keys that press its until-quit button.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-link}
runs=${RUNS:-30}

now_us() { echo $(( $(date +%s%N) / 1000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Times `$tool $request --json` $runs times; prints one time in microseconds a line.
time_runs() {
  local tool=$1 request=${2:-last}
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(now_us)
    "$tool" $request --json >/dev/null 2>&1 || true
    t1=$(now_us)
    echo $(( t1 - t0 ))
  done
}

# What starting the tool costs without the link: its help is answered locally.
time_local() {
  local tool=$1
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(now_us); "$tool" --help >/dev/null; t1=$(now_us)
    echo $(( t1 - t0 ))
  done
}

report() {
  local label=$1 tool=$2 first=$3
  local link_us local_us
  link_us=$(time_runs "$tool" | median)
  local_us=$(time_local "$tool" | median)
  echo "$label: first answer $(awk -v x="$first" 'BEGIN { printf "%.1f", x / 1000 }') ms (exit $4)"
  awk -v l="$link_us" -v s="$local_us" -v runs="$runs" 'BEGIN {
    printf "  pictrove last --json   %7.2f ms  (median of %d runs)\n", l / 1000, runs
    printf "  pictrove --help        %7.2f ms  (starting the tool, no link)\n", s / 1000
    printf "  the link alone        %7.2f ms\n", (l - s) / 1000
    printf "  goal: well under 100 ms (the polling period); %s\n", (l < 50000) ? "met" : "NOT met"
  }'
  echo "  load average while measuring: $(cut -d" " -f1-3 /proc/loadavg) on $(nproc) processors"
}

work=$(mktemp -d "$root/build/bench-agent.XXXXXX")
pids=()
cleanup() {
  [ "$BASHPID" = "$$" ] || return 0  # subshells inherit the trap
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
control="$work/run/K4TQ9ZV7MX.dev.lumvik.pictrove.agent/AgentControl"

case $mode in
  link)
    bundle="$root/build/tests/link-bundle"
    [ -x "$bundle/Pictrove" ] || { echo "Build the tests first: scripts/build" >&2; exit 1; }
    "$bundle/Pictrove" >/dev/null 2>&1 & pids+=($!)
    for _ in $(seq 200); do [ -f "$control/connection.json" ] && break; sleep 0.02; done
    t0=$(now_us); status=0; "$bundle/Helpers/pictrove" last --json >/dev/null 2>&1 || status=$?; t1=$(now_us)
    report "link alone (stand-in application)" "$bundle/Helpers/pictrove" $(( t1 - t0 )) "$status"
    ;;
  app)
    if [ -z "${PICTROVE_BENCH_INSIDE:-}" ]; then
      export PICTROVE_BENCH_INSIDE=1
      exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$0" "$@"
    fi
    app="$root/build/bundle/Pictrove"
    tool="$root/build/bundle/Helpers/pictrove"
    [ -x "$app" ] || { echo "Build first: scripts/build" >&2; exit 1; }
    openbox >/dev/null 2>&1 & pids+=($!)
    trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 & pids+=($!)
    sleep 1
    home="$work/home"
    mkdir -p "$home/.config/pictrove" "$home/shots"
    cat > "$home/.config/pictrove/defaults.json" <<JSON
{"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": "$home/shots"},
 "agents.v1": {"enabled": true, "commandLine": true, "mcp": true, "requestsPerMinute": 60, "longestClip": 30}}
JSON
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
      "$app" >/dev/null 2>&1 & pids+=($!)
    for _ in $(seq 300); do [ -f "$control/connection.json" ] && break; sleep 0.05; done
    [ -f "$control/connection.json" ] || { echo "The application's agent link did not start." >&2; exit 1; }
    # Without a capture `last` answers at once that there is none, and no
    # alert ever comes: take one with the full-screen shortcut first.
    xdotool key ctrl+shift+3
    for _ in $(seq 200); do compgen -G "$home/shots/*.png" >/dev/null && break; sleep 0.05; done
    compgen -G "$home/shots/*.png" >/dev/null || { echo "The full-screen shortcut took no capture." >&2; exit 1; }
    sleep 1
    # A request's first time waits for the person: allow it until quit.
    # Prints the time to the answer in microseconds, then the exit status.
    approved() {
      "$tool" "$@" >"$work/first.out" 2>&1 & local first=$!
      local t0 t1 alert status=0
      t0=$(now_us)
      alert=$(timeout 20 xdotool search --sync --onlyvisible --name "${ALERT_TITLE:-^Pictrove Agent Request$}") ||
        { echo "No approval alert came up:" >&2; cat "$work/first.out" >&2; exit 1; }
      alert=${alert%%$'\n'*}
      xdotool windowactivate --sync "$alert"
      sleep 0.2
      xdotool key --clearmodifiers ${APPROVE_KEYS:-Tab Tab space}
      wait "$first" || status=$?
      t1=$(now_us)
      echo "$(( t1 - t0 )) $status"
    }
    read -r first status < <(approved last --json)
    report "running application, approval given until quit" "$tool" "$first" "$status"
    # Each shot writes a file; a few runs keep within the rate limit.
    read -r first status < <(approved shot --screen 1 --json)
    shot_us=$(runs=${SHOT_RUNS:-5} time_runs "$tool" "shot --screen 1" | median)
    echo "running application, shot (redacted, 1920×1080): first answer $(awk -v x="$first" 'BEGIN { printf "%.1f", x / 1000 }') ms (exit $status)"
    awk -v l="$shot_us" -v runs="${SHOT_RUNS:-5}" 'BEGIN {
      printf "  pictrove shot --screen 1 --json  %7.2f ms  (median of %d runs)\n", l / 1000, runs }'
    ;;
  *)
    echo "usage: $0 [link|app]" >&2
    exit 2
    ;;
esac
