#!/usr/bin/env bash
# The command palette's answer to typing: a key sent with XTest to the open
# palette, timed until the X server reports its list redrawn (DAMAGE), over
# a typed query, with the full catalogue and 20 Send to Agent destinations;
# the same for `rofi -dmenu` given the same titles. Prints the median and the
# worst of each and their ratio. Goal: ours under one 60 Hz frame (16.7 ms),
# median and worst.
#
#   bench/palette-latency.sh          (after scripts/build; QUERY="capture full screen" by default)
#
# Needs xvfb, openbox, trayer, dbus-daemon, xdotool and rofi.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/pictrove-palette-bench"
app="$root/build/bundle/Pictrove"
query=${QUERY:-capture full screen}
destinations=20
# Where each window's list begins, in window pixels: damage above it is the text field.
our_list_top=${OUR_LIST_TOP:-60}
rofi_list_top=${ROFI_LIST_TOP:-40}

if [ -z "${PICTROVE_BENCH_INSIDE:-}" ]; then
  [ -x "$bench" ] && [ -x "$app" ] || { echo "Build first: scripts/build" >&2; exit 1; }
  command -v rofi >/dev/null || { echo "Needs rofi (scripts/install-deps)" >&2; exit 1; }
  export PICTROVE_BENCH_INSIDE=1
  exec "$root/tests/with-xvfb" --screen 1920x1080x24 "$0" "$@"
fi

work=$(mktemp -d "$root/build/bench-palette.XXXXXX")
source "$root/bench/cleanup.sh"

openbox >/dev/null 2>&1 &
pids+=($!)
trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true --expand false \
  >/dev/null 2>&1 &
pids+=($!)
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
pids+=("$(echo "$bus" | sed -n 2p)")
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/data" \
  XDG_CACHE_HOME="$work/home/cache" XDG_STATE_HOME="$work/home/state" XDG_RUNTIME_DIR="$work/home/run"
mkdir -p "$XDG_CONFIG_HOME/pictrove" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$bench" defaults "$XDG_CONFIG_HOME/pictrove/defaults.json" "$work/home/Shots" "$destinations"
"$bench" titles "$destinations" > "$work/titles.txt"

# The first window named or of the class given, once it shows.
window() {
  for _ in $(seq 100); do
    if id=$(xdotool search --onlyvisible "$1" "$2" 2>/dev/null | head -1) && [ -n "$id" ]; then
      echo "$id"
      return
    fi
    sleep 0.1
  done
  echo "no window $2" >&2
  exit 1
}

# "median worst" of the times on standard input; keys that redrew no list are left out.
summary() {
  grep -v none | sort -n | awk '{ t[NR] = $1 } END {
    if (NR == 0) { print "nan nan"; exit }
    m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "%.2f %.2f\n", m, t[NR] }'
}

"$app" >/dev/null 2>&1 &
pids+=($!)
window --class '^Pictrove$' >/dev/null
sleep 1
# The palette's own shortcut, Shift+Super+K.
xdotool mousemove 900 700 key super+shift+k
palette=$(window --name '^Pictrove Command Palette$')
sleep 0.5
"$bench" measure "$palette" "$our_list_top" "$query" > "$work/ours.txt"
xdotool key Escape

rofi -dmenu -p Action < "$work/titles.txt" >/dev/null 2>&1 &
rofi_pid=$!
pids+=($rofi_pid)
launcher=$(window --class '^rofi$')
sleep 0.5
"$bench" measure "$launcher" "$rofi_list_top" "$query" > "$work/rofi.txt"
kill "$rofi_pid" 2>/dev/null || true

read -r our_median our_worst < <(summary < "$work/ours.txt")
read -r rofi_median rofi_worst < <(summary < "$work/rofi.txt")
printf "%d titles, query \"%s\" (%d keys)\n" "$(wc -l < "$work/titles.txt")" "$query" "${#query}"
printf "%-10s %10s %10s %12s\n" launcher "median ms" "worst ms" "no redraw"
printf "%-10s %10s %10s %12s\n" pictrove "$our_median" "$our_worst" "$(grep -c none "$work/ours.txt" || true)"
printf "%-10s %10s %10s %12s\n" rofi "$rofi_median" "$rofi_worst" "$(grep -c none "$work/rofi.txt" || true)"
printf "ratio      %10.2f %10.2f\n" "$(echo "$our_median / $rofi_median" | bc -l)" "$(echo "$our_worst / $rofi_worst" | bc -l)"
