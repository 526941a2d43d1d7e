#!/usr/bin/env bash
# Time from the full-screen shortcut to the PNG on disk, and Pictrove's memory
# at rest, beside maim and scrot saving the same 3840×2160 screen under Xvfb,
# and beside the floor: a program of ours that only grabs the screen through
# shared memory, compresses it on one thread with libdeflate at level 1 and
# writes the file (bench/CaptureFloor.cpp).
#
#   bench/app-capture.sh            (after scripts/build; RUNS=20 for more runs)
#   bench/app-capture.sh wayland    the same on headless GNOME and sway, beside
#                                   gnome-screenshot and grim (as root)
#
# Needs xvfb, openbox, trayer, xdotool, imagemagick, maim and scrot; the
# Wayland mode what scripts/packages.d/wayland.txt lists.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "${1:-}" = wayland ] && exec "$root/bench/app-capture-wayland.sh"
app="$root/build/bundle/Pictrove"
floor="$root/build/bench/pictrove-capture-floor"
runs=${RUNS:-10}

if [ -z "${PICTROVE_BENCH_INSIDE:-}" ]; then
  [ -x "$app" ] && [ -x "$floor" ] || { echo "Build first: scripts/build" >&2; exit 1; }
  export PICTROVE_BENCH_INSIDE=1
  exec "$root/tests/with-xvfb" --screen 3840x2160x24 dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d "$root/build/bench-capture.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/bench/shortcut-times.sh"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A desktop: a gradient, windows with text, some colour.
convert -size 3840x2160 gradient:'#172d25'-'#476c4e' \
  -fill '#f7f6f0' -draw 'roundrectangle 300,240 2300,1600 18,18' \
  -fill '#eaece4' -draw 'roundrectangle 2000,700 3600,1900 18,18' \
  -fill '#213a2b' -font DejaVu-Sans -pointsize 34 \
  -annotate +380,360 'Quarterly notes: shipping the capture flow, measuring it, and writing it down.' \
  -annotate +380,430 'The shortcut opens the picker; a drag saves the area under the pattern name.' \
  -font DejaVu-Sans-Mono -pointsize 30 \
  -annotate +2080,800 'for (const DisplayInfo& display : displays) {' \
  -annotate +2080,850 '  GrabResult grab = screen.grabDisplay(display, false);' \
  -annotate +2080,900 '  deliver(std::get<GrabbedImage>(grab).image);' \
  -annotate +2080,950 '}' \
  -fill '#b96868' -draw 'circle 1200,1100 1200,1300' \
  -fill '#c8bc8d' -draw 'rectangle 500,1250 900,1500' \
  "$work/desktop.png"
display -window root "$work/desktop.png" >/dev/null 2>&1 || true

openbox >/dev/null 2>&1 & pids+=($!)
trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 & pids+=($!)
sleep 1

home="$work/home"
mkdir -p "$home/.config/pictrove" "$home/run" "$home/shots"
chmod 700 "$home/run"
# As after the first launch: the What's New window of a new installation, a
# window the window manager frames, would stay open through every capture.
version=$(bundle_version "$root/build/bundle")
cat > "$home/.config/pictrove/defaults.json" <<JSON
{"whatsNew.lastSeenVersion": "$version", "preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": "$home/shots"}}
JSON
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
  XDG_CACHE_HOME="$home/cache" "$app" >/dev/null 2>&1 & app_pid=$!
pids+=($app_pid)
for _ in $(seq 200); do xdotool search --class '^Pictrove$' >/dev/null 2>&1 && break; sleep 0.05; done
sleep 3
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$app_pid/status"; }
breakdown() { grep -E "^(RssAnon|RssFile|RssShmem)" "/proc/$app_pid/status" | tr -s " \t" " " | tr "\n" " "; }
rest_kb=$(rss)

xdotool mousemove 1900 1000
shortcut_times "$home/shots" "$runs" "$work/pause"
pictrove_times=("${shortcut_us[@]}")
sleep 3
after_kb=$(rss)
echo "after the captures: $(breakdown)" >&2
pictrove_file=$(ls -t "$home/shots"/*.png | head -1)

# Memory as captures pile up: after 10 and after 100 of them, each left on
# its card as the defaults leave it.
captures_until() {
  local have
  have=$(ls "$home/shots"/*.png | wc -l)
  [ "$have" -lt "$1" ] && shortcut_times "$home/shots" $(( $1 - have )) "$work/pause-$1"
  sleep 3
}
captures_until 10
ten_kb=$(rss)
captures_until 100
hundred_kb=$(rss)
echo "after 100 captures: $(breakdown)" >&2

# What starting xdotool alone costs, inside every Pictrove time above.
xdotool_times=()
for i in $(seq "$runs"); do
  t0=${EPOCHREALTIME/./}; xdotool getmouselocation >/dev/null; t1=${EPOCHREALTIME/./}
  xdotool_times+=($(( t1 - t0 )))
done

tool_times() {
  local tool=$1
  for i in $(seq "$runs"); do
    local t0 t1
    t0=${EPOCHREALTIME/./}
    case $tool in
      maim) maim "$work/maim-$i.png" ;;
      scrot) scrot "$work/scrot-$i.png" ;;
      floor) "$floor" "$work/floor-$i.png" ;;
    esac
    t1=${EPOCHREALTIME/./}
    echo $(( t1 - t0 ))
  done
}
maim_ms=$(tool_times maim | median)
scrot_ms=$(tool_times scrot | median)
floor_ms=$(tool_times floor | median)
pictrove_ms=$(printf '%s\n' "${pictrove_times[@]}" | median)
xdotool_ms=$(printf '%s\n' "${xdotool_times[@]}" | median)

size() { stat -c %s "$1"; }
pictrove_bytes=$(size "$pictrove_file")
maim_bytes=$(size "$work/maim-1.png")
scrot_bytes=$(size "$work/scrot-1.png")
floor_bytes=$(size "$work/floor-1.png")

awk -v p="$pictrove_ms" -v m="$maim_ms" -v s="$scrot_ms" -v f="$floor_ms" -v x="$xdotool_ms" \
    -v pb="$pictrove_bytes" -v mb="$maim_bytes" -v sb="$scrot_bytes" -v fb="$floor_bytes" \
    -v rest="$rest_kb" -v after="$after_kb" -v runs="$runs" -v ten="$ten_kb" -v hundred="$hundred_kb" 'BEGIN {
  best = (m < s) ? m : s
  printf "3840×2160 full screen, median of %d runs\n", runs
  printf "  Pictrove shortcut → PNG  %8.1f ms  (%d bytes; xdotool itself %.1f ms of it)\n", p / 1000, pb, x / 1000
  printf "  maim                     %8.1f ms  (%d bytes)\n", m / 1000, mb
  printf "  scrot                    %8.1f ms  (%d bytes)\n", s / 1000, sb
  printf "  floor: grab, 1 thread    %8.1f ms  (%d bytes)\n", f / 1000, fb
  printf "         of libdeflate -1, write\n"
  printf "  speed: %.1f× the faster tool (goal ≥ 4×)\n", best / p
  printf "  floor: %.2f× the floor time (goal ≤ 1.5×); %.2f× the floor and the key press together\n", p / f, p / (f + x)
  printf "  size:  %.2f× maim, %.2f× scrot (goal ≤ 1×)\n", pb / mb, pb / sb
  printf "  memory at rest: %.1f MB (goal ≤ 60 MB); after the captures: %.1f MB\n", rest / 1024, after / 1024
  printf "  memory after 10 captures: %.1f MB; after 100: %.1f MB, %.2f× (goal ≤ 1.2×)\n", ten / 1024, hundred / 1024, hundred / ten
}'
