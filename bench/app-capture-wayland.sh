#!/usr/bin/env bash
# The Wayland mode of bench/app-capture.sh: time from the full-screen
# shortcut to the PNG on disk on private headless desktops, beside the
# desktop's own tool saving the same screen: GNOME's custom shortcut running
# the command Pictrove binds (its forwarder, Helpers/pictrove-intent) against
# gnome-screenshot, and sway's bindsym against grim. The screen shows what
# people capture: a busy photo full screen, then a desktop of windows with
# text over a photo (bench/BenchContent.cpp), at 1920×1080 and 3840×2160;
# the runs are interleaved, Pictrove then the tool, RUNS (7) of each, each
# once Pictrove is idle. Run by
# `bench/app-capture.sh wayland` (SIZES="1920x1080" for one size).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bundle=${PICTROVE_BUNDLE:-$root/build/bundle}   # PICTROVE_BUNDLE=DIR times another build
app="$bundle/Pictrove"
forwarder="$bundle/Helpers/pictrove-intent"
input="$root/build/tests/PictroveMutterInput"
cover="$root/build/tests/PictroveColourWindow"
session="$root/tests/Wayland/desktop-session"
content="$root/build/bench/pictrove-bench-content"
runs=${RUNS:-7}
sizes=${SIZES:-1920x1080 3840x2160}

if [ -z "${PICTROVE_BENCH_DESKTOP:-}" ]; then
  for f in "$app" "$forwarder" "$input" "$cover" "$content"; do
    [ -x "$f" ] || { echo "Build first: scripts/build ($f)" >&2; exit 1; }
  done
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  failed=0
  for size in $sizes; do
    for desktop in gnome sway; do
      PICTROVE_BENCH_DESKTOP=$desktop PICTROVE_BENCH_SIZE=$size RUNS=$runs \
        "$session" -d "$desktop" -s "$size" -a -- "$0" >"$out/$desktop-$size" || failed=1
      cat "$out/$desktop-$size"
    done
  done
  exit "$failed"
fi

source "$root/bench/stats.sh"
size=$PICTROVE_BENCH_SIZE
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-wayland.XXXXXX")
source "$root/bench/cleanup.sh"

"$content" photo "${size%x*}" "${size#*x}" "$work/photo.png"
"$content" desktop "${size%x*}" "${size#*x}" "$work/desktop.png"
home="$work/home"
mkdir -p "$XDG_CONFIG_HOME/pictrove" "$home/shots"
# The version seen keeps What's New from opening over the first capture.
source "$root/bench/shortcut-times.sh"
version=$(bundle_version "$bundle")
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
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" "$app" >/dev/null 2>&1 & app_pid=$!
pids+=($app_pid)
for _ in $(seq 200); do
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner \
    dev.lumvik.Pictrove 2>/dev/null | grep -q true && break
  sleep 0.05
done
sleep 3

shopt -s nullglob
count() { local f=("$home/shots"/*.png); echo ${#f[@]}; }
tool=$([ "$desktop" = gnome ] && echo gnome-screenshot || echo grim)
# GNOME's goal leaves the injected key press out; sway's counts it.
goal=$([ "$desktop" = gnome ] && echo 1 || echo 2)
for picture in photo desktop; do
  # The picture over the whole screen, shown before the first run.
  # (A file, not a coprocess: GNOME's key helper is the one bash allows.)
  QT_QPA_PLATFORM=wayland "$cover" "$work/$picture.png" 600000 >"$work/cover-$picture" 2>/dev/null &
  cover_pid=$!
  pids+=($cover_pid)
  for _ in $(seq 400); do grep -qx shown "$work/cover-$picture" && break; sleep 0.05; done
  sleep 0.5
  pictrove_us=() press_us=() tool_us=()
  for i in $(seq "$runs"); do
    settle "$app_pid"
    before=$(count)
    t0=${EPOCHREALTIME/./}
    "${press[@]}" >/dev/null 2>&1
    # A shortcut that makes no capture ends this desktop's runs, said so.
    until [ "$(count)" -gt "$before" ]; do
      if [ $(( ${EPOCHREALTIME/./} - t0 )) -gt 10000000 ]; then
        echo "$desktop (Wayland, $size), $picture: the shortcut made no capture within 10 s"
        exit 1
      fi
      sleep 0.002
    done
    t1=${EPOCHREALTIME/./}
    pictrove_us+=($(( t1 - t0 )))
    sleep 0.7
    settle "$app_pid"
    t0=${EPOCHREALTIME/./}
    if [ "$desktop" = gnome ]; then gnome-screenshot -f "$work/tool-$picture-$i.png" >/dev/null 2>&1
    else grim "$work/tool-$picture-$i.png"; fi
    t1=${EPOCHREALTIME/./}
    tool_us+=($(( t1 - t0 )))
    # What pressing the keys costs by itself, inside every Pictrove time.
    t0=${EPOCHREALTIME/./}; "${baseline[@]}" >/dev/null 2>&1; t1=${EPOCHREALTIME/./}
    press_us+=($(( t1 - t0 )))
    sleep 0.3
  done
  kill "$cover_pid" 2>/dev/null || true
  wait "$cover_pid" 2>/dev/null || true
  p=$(printf '%s\n' "${pictrove_us[@]}" | stats)
  k=$(printf '%s\n' "${press_us[@]}" | stats)
  t=$(printf '%s\n' "${tool_us[@]}" | stats)
  ours_file=$(ls -t "$home/shots"/*.png | head -1)
  echo "$desktop (Wayland, $size), $picture, $runs interleaved runs of each"
  stats_row "Pictrove shortcut to PNG" "$p" "$(stat -c %s "$ours_file") bytes"
  stats_row "$tool" "$t" "$(stat -c %s "$work/tool-$picture-1.png") bytes"
  stats_row "pressing the keys alone" "$k"
  awk -v p="$(median_of "$p")" -v k="$(median_of "$k")" -v t="$(median_of "$t")" -v tool="$tool" -v d="$desktop" \
      -v goal="$goal" 'BEGIN {
    printf "  ratio of medians: Pictrove takes %.2f× the time of %s, %.2f× without the key press", p / t, tool, (p - k) / t
    printf " (goal ≤ %d×%s)\n", goal, d == "gnome" ? " without the key press" : ""
  }'
done
