#!/usr/bin/env bash
# The Wayland mode of bench/app-capture.sh: time from the full-screen
# shortcut to the PNG on disk on private headless desktops, beside the
# desktop's own tool saving the same screen: GNOME's custom shortcut running
# the command Pictrove binds (its forwarder, Helpers/pictrove-intent) against
# gnome-screenshot, and sway's bindsym against grim. Run by
# `bench/app-capture.sh wayland`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app="$root/build/bundle/Pictrove"
forwarder="$root/build/bundle/Helpers/pictrove-intent"
input="$root/build/tests/PictroveMutterInput"
cover="$root/build/tests/PictroveColourWindow"
session="$root/tests/Wayland/desktop-session"
runs=${RUNS:-10}
size=${SIZE:-1920x1080}

if [ -z "${PICTROVE_BENCH_DESKTOP:-}" ]; then
  for f in "$app" "$forwarder" "$input" "$cover"; do [ -x "$f" ] || { echo "Build first: scripts/build ($f)" >&2; exit 1; }; done
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  PICTROVE_BENCH_DESKTOP=gnome RUNS=$runs "$session" -d gnome -s "$size" -a -- "$0" >"$out/gnome"
  PICTROVE_BENCH_DESKTOP=sway RUNS=$runs "$session" -d sway -s "$size" -a -- "$0" >"$out/sway"
  cat "$out/gnome" "$out/sway"
  exit 0
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-wayland.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

QT_QPA_PLATFORM=wayland "$cover" '#476c4e' 600000 >/dev/null 2>&1 & pids+=($!)
home="$work/home"
mkdir -p "$XDG_CONFIG_HOME/pictrove" "$home/shots"
# The version seen keeps What's New from opening over the first capture.
source "$root/bench/shortcut-times.sh"
version=$(bundle_version "$root/build/bundle")
cat >"$XDG_CONFIG_HOME/pictrove/defaults.json" <<JSON
{"whatsNew.lastSeenVersion": "$version", "preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": "$home/shots"}}
JSON
desktop=$PICTROVE_BENCH_DESKTOP
media=org.gnome.settings-daemon.plugins.media-keys
folder=/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings
if [ "$desktop" = gnome ]; then
  # One binding of Pictrove's from an earlier run: Pictrove brings its own in
  # line with its shortcuts at start.
  gsettings set $media custom-keybindings "['$folder/pictrove-captureFullScreen/']"
  gsettings set $media.custom-keybinding:$folder/pictrove-captureFullScreen/ binding '<Control><Alt>9'
  # Mutter's remote desktop gives the headless seat its keyboard; one helper
  # for the whole run, each chord a line it answers.
  coproc MUTTER { "$input" $DESKTOP_SESSION_OUTPUTS; }
  pids+=($MUTTER_PID)
  read -r ready <&"${MUTTER[0]}"
  mutter() { echo "keys $1" >&"${MUTTER[1]}"; read -r _ <&"${MUTTER[0]}"; }
  press=(mutter Control_L+Shift_L+3)
  baseline=(mutter Control_L+Shift_L+F12)
else
  # sway runs as uid 1000 of a user namespace of its own (tests/Wayland/
  # desktop-session), and a program it starts can't sign in to the session
  # bus outside it. So its binding writes a line to a FIFO, and this script,
  # outside, runs the command the Shortcuts tab shows for each line.
  mkfifo "$work/keys"
  (while read -r _; do "$forwarder" CaptureFullScreen >/dev/null 2>&1 & done <>"$work/keys") & pids+=($!)
  swaymsg "bindsym Ctrl+Shift+3 exec echo >'$work/keys'" >/dev/null
  press=(wtype -M ctrl -M shift -k 3 -m shift -m ctrl)
  baseline=(wtype -M ctrl -M shift -k F12 -m shift -m ctrl)
fi
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" "$app" >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 200); do
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner \
    dev.lumvik.Pictrove 2>/dev/null | grep -q true && break
  sleep 0.05
done
sleep 3

shopt -s nullglob
count() { local f=("$home/shots"/*.png); echo ${#f[@]}; }
pictrove_us=()
for _ in $(seq "$runs"); do
  before=$(count)
  t0=${EPOCHREALTIME/./}
  "${press[@]}" >/dev/null 2>&1
  until [ "$(count)" -gt "$before" ]; do sleep 0.002; done
  t1=${EPOCHREALTIME/./}
  pictrove_us+=($(( t1 - t0 )))
  sleep 0.7
done
# What pressing the keys costs by itself, inside every Pictrove time above.
press_us=()
for _ in $(seq "$runs"); do
  t0=${EPOCHREALTIME/./}; "${baseline[@]}" >/dev/null 2>&1; t1=${EPOCHREALTIME/./}
  press_us+=($(( t1 - t0 )))
done
tool_us=()
for i in $(seq "$runs"); do
  t0=${EPOCHREALTIME/./}
  if [ "$desktop" = gnome ]; then gnome-screenshot -f "$work/tool-$i.png" >/dev/null 2>&1
  else grim "$work/tool-$i.png"; fi
  t1=${EPOCHREALTIME/./}
  tool_us+=($(( t1 - t0 )))
done
p=$(printf '%s\n' "${pictrove_us[@]}" | median)
k=$(printf '%s\n' "${press_us[@]}" | median)
t=$(printf '%s\n' "${tool_us[@]}" | median)
tool=$([ "$desktop" = gnome ] && echo gnome-screenshot || echo grim)
# GNOME's goal leaves the injected key press out; sway's counts it.
goal=$([ "$desktop" = gnome ] && echo 1 || echo 2)
awk -v p="$p" -v k="$k" -v t="$t" -v tool="$tool" -v d="$desktop" -v runs="$runs" -v size="$size" -v goal="$goal" 'BEGIN {
  printf "%s (Wayland, %s), full screen, median of %d runs\n", d, size, runs
  printf "  Pictrove shortcut → PNG  %8.1f ms  (pressing the keys itself %.1f ms of it)\n", p / 1000, k / 1000
  printf "  %-24s %8.1f ms\n", tool, t / 1000
  printf "  ratio: Pictrove takes %.2f× the time of %s, %.2f× without the key press", p / t, tool, (p - k) / t
  printf " (goal ≤ %d×%s)\n", goal, d == "gnome" ? " without the key press" : ""
}'
