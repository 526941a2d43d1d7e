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
#                                   Quit". Also times the full-screen shortcut
#                                   to its file, and `shot --no-redact`, which
#                                   asks the person every time ("Allow Once").
#                                   The application logs when each stage of a
#                                   request ends (PICTROVE_AGENT_TIMES); the
#                                   medians of the stages are printed.
#
# RUNS=50 for more runs (the application's rate limit is set to 60 a minute,
# so keep app runs under that). Goals: `last --json` within 20 ms; `shot
# --no-redact` within the full-screen capture time plus 20 ms.
# For the app mode: ALERT_TITLE is the approval alert's window title,
# APPROVE_KEYS the keys that press its until-quit button and ONCE_KEYS those
# that press "Allow Once".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-link}
runs=${RUNS:-30}

# Bash's own clock: forking `date` around each run would be timed too.
now_us() { echo "${EPOCHREALTIME/./}"; }
source "$root/bench/shortcut-times.sh"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The application's stage times ($times: "<action> received=<µs> <stage>=<µs> ...",
# one line per request, each stage's time when it ended): the lines of
# action $1 that have the stage $2 and lack the stage $3 (either may be "").
request_lines() {
  awk -v a="$1" -v h="${2:-}" -v l="${3:-}" '
    $1 != a { next }
    h != "" && index($0, " " h "=") == 0 { next }
    l != "" && index($0, " " l "=") != 0 { next }
    { print }' "$times"
}
# Per line picked by $1 to $3, the microseconds from stage $4 to stage $5.
app_total() {
  request_lines "$1" "$2" "$3" | awk -v from="$4" -v to="$5" '{
    f = ""; t = ""
    for (i = 2; i <= NF; i++) { split($i, p, "="); if (p[1] == from) f = p[2]; if (p[1] == to) t = p[2] }
    if (f != "" && t != "") print t - f }'
}
# The median time of each stage (from the end of the one before), in order,
# over the lines picked by $1 to $3.
stages() {
  request_lines "$1" "$2" "$3" | awk '{
      split($2, p, "="); previous = p[2]
      for (i = 3; i <= NF; i++) { split($i, q, "="); print i, q[1], q[2] - previous; previous = q[2] } }' |
    sort -k1,1n -k2,2 -k3,3n |
    awk 'function flush() { if (n) printf "    → %-15s %8.2f ms  (%d)\n", name, ((n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) / 1000, n }
         { key = $1 " " $2; if (key != current) { flush(); current = key; name = $2; n = 0 } v[++n] = $3 }
         END { flush() }'
}

last_us=0  # the median of `last --json` that report measured
# Times `$tool $request --json` $runs times; prints one time in microseconds a line.
time_runs() {
  local tool=$1 request=${2:-last}
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=${EPOCHREALTIME/./}
    "$tool" $request --json >/dev/null 2>&1 || true
    t1=${EPOCHREALTIME/./}
    echo $(( t1 - t0 ))
  done
}

# What starting the tool costs without the link: its help is answered locally.
time_local() {
  local tool=$1
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=${EPOCHREALTIME/./}; "$tool" --help >/dev/null; t1=${EPOCHREALTIME/./}
    echo $(( t1 - t0 ))
  done
}

report() {
  local label=$1 tool=$2 first=$3
  local link_us local_us
  link_us=$(time_runs "$tool" | median)
  last_us=$link_us
  local_us=$(time_local "$tool" | median)
  echo "$label: first answer $(awk -v x="$first" 'BEGIN { printf "%.1f", x / 1000 }') ms (exit $4)"
  awk -v l="$link_us" -v s="$local_us" -v runs="$runs" 'BEGIN {
    printf "  pictrove last --json   %7.2f ms  (median of %d runs)\n", l / 1000, runs
    printf "  pictrove --help        %7.2f ms  (starting the tool, no link)\n", s / 1000
    printf "  the link alone        %7.2f ms\n", (l - s) / 1000
    printf "  goal: within 20 ms; %s\n", (l <= 20000) ? "met" : "NOT met"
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
      exec "$root/tests/with-xvfb" --screen 1920x1080x24 dbus-run-session -- "$0" "$@"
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
    times="$work/stage-times"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
      XDG_STATE_HOME="$home/state" PICTROVE_AGENT_TIMES="$times" "$app" >/dev/null 2>&1 & pids+=($!)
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
    # What the tool and the link cost beside the application's own work.
    link_us=$(awk -v t="$last_us" -v a="$(app_total last "" approved received answered | median)" 'BEGIN { printf "%d", t - a }')
    echo "  in the application (received → answered), median of the runs above:"
    stages last "" approved

    # The full-screen shortcut to its file, as bench/app-capture.sh times it.
    shortcut_times "$home/shots" "${CAPTURE_RUNS:-5}" "$work/pause"
    capture_times=("${shortcut_us[@]}")
    capture_us=$(printf '%s\n' "${capture_times[@]}" | median)
    echo "full-screen shortcut → PNG (1920×1080): $(awk -v x="$capture_us" 'BEGIN { printf "%.1f", x / 1000 }') ms (median of ${CAPTURE_RUNS:-5} runs, xdotool's start included)"
    sleep 4  # the last card and notice gone

    # Each shot writes a file; a few runs keep within the rate limit.
    read -r first status < <(approved shot --screen 1 --json)
    sleep 4
    shot_us=$(runs=${SHOT_RUNS:-5} time_runs "$tool" "shot --screen 1" | median)
    echo "running application, shot (redacted, 1920×1080): first answer $(awk -v x="$first" 'BEGIN { printf "%.1f", x / 1000 }') ms (exit $status)"
    awk -v l="$shot_us" -v runs="${SHOT_RUNS:-5}" 'BEGIN {
      printf "  pictrove shot --screen 1 --json  %7.2f ms  (median of %d runs)\n", l / 1000, runs }'
    echo "  in the application:"
    stages shot text-read approved

    # Without redaction the person is asked every time: the application's
    # time from the approval to the answer, plus what the link costs.
    for _ in $(seq "${NOREDACT_RUNS:-3}"); do
      sleep 1
      read -r first status < <(APPROVE_KEYS=${ONCE_KEYS:-Tab space} approved shot --screen 1 --no-redact --json)
      [ "$status" = 0 ] || echo "  shot --no-redact exited $status" >&2
    done
    echo "running application, shot --no-redact (1920×1080), approved once each time:"
    stages shot approved text-read
    awk -v a="$(app_total shot approved text-read approved answered | median)" \
        -v p="$(app_total shot approved text-read received planned | median)" \
        -v link="$link_us" -v c="$capture_us" -v runs="${NOREDACT_RUNS:-3}" 'BEGIN {
      total = link + p + a
      printf "  without the wait for the person  %7.2f ms  (the tool and the link %.2f + to the plan %.2f + approval to answer %.2f; median of %d)\n", total / 1000, link / 1000, p / 1000, a / 1000, runs
      printf "  goal: within the full-screen capture time plus 20 ms (%.1f ms); %s\n", (c + 20000) / 1000, (total <= c + 20000) ? "met" : "NOT met"
    }'
    echo "  load average now: $(cut -d" " -f1-3 /proc/loadavg) on $(nproc) processors"
    ;;
  *)
    echo "usage: $0 [link|app]" >&2
    exit 2
    ;;
esac
