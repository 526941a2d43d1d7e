#!/usr/bin/env bash
# Time from the full-screen shortcut to the PNG on disk, and Pictrove's memory
# at rest, beside maim and scrot saving the same screen under Xvfb, and
# beside the floor: a program of ours that only grabs the screen through
# shared memory, compresses it with libdeflate at level 1 on as many threads
# as Pictrove uses and writes the file (bench/CaptureFloor.cpp).
#
# What the screen shows is what people capture: a busy photo full screen, and
# a desktop of windows with text over a photo, at 3840×2160 and 1920×1080
# (bench/BenchContent.cpp draws both on the spot). The runs are interleaved,
# Pictrove, the floor, maim, scrot, then again, so that a slow moment of the
# machine falls on all of them; each starts once Pictrove is idle.
#
#   taskset -c 2-4 bench/app-capture.sh      (after scripts/build; RUNS=7 by default)
#   SIZES=1920x1080 bench/app-capture.sh     one size only
#   bench/app-capture.sh wayland             the same on headless GNOME and sway,
#                                            beside gnome-screenshot and grim (as root)
#
# Needs xvfb, openbox, trayer, xdotool, imagemagick, maim and scrot; the
# Wayland mode what scripts/packages.d/wayland.txt lists.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "${1:-}" = wayland ] && exec "$root/bench/app-capture-wayland.sh"
bundle=${PICTROVE_BUNDLE:-$root/build/bundle}   # PICTROVE_BUNDLE=DIR times another build
app="$bundle/Pictrove"
floor="$root/build/bench/pictrove-capture-floor"
content="$root/build/bench/pictrove-bench-content"
runs=${RUNS:-7}
sizes=${SIZES:-3840x2160 1920x1080}

if [ -z "${PICTROVE_BENCH_SIZE:-}" ]; then
  for f in "$app" "$floor" "$content"; do [ -x "$f" ] || { echo "Build first: scripts/build ($f)" >&2; exit 1; }; done
  first=1
  for size in $sizes; do
    PICTROVE_BENCH_SIZE=$size PICTROVE_BENCH_MEMORY=$first RUNS=$runs \
      "$root/tests/with-xvfb" --screen "${size}x24" dbus-run-session -- "$0"
    first=
  done
  exit 0
fi

size=$PICTROVE_BENCH_SIZE
width=${size%x*} height=${size#*x}
work=$(mktemp -d "$root/build/bench-capture.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/bench/shortcut-times.sh"
source "$root/bench/stats.sh"
"$content" photo "$width" "$height" "$work/photo.png"
"$content" desktop "$width" "$height" "$work/desktop.png"

openbox >/dev/null 2>&1 & pids+=($!)
trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 & pids+=($!)
sleep 1

home="$work/home"
mkdir -p "$home/.config/pictrove" "$home/run" "$home/shots"
chmod 700 "$home/run"
# As after the first launch: the What's New window of a new installation, a
# window the window manager frames, would stay open through every capture.
version=$(bundle_version "$bundle")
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
xdotool mousemove $(( width / 2 )) $(( height / 2 ))

size_of() { stat -c %s "$1"; }
newest() { ls -t "$1"/*.png | head -1; }
for picture in photo desktop; do
  display -window root "$work/$picture.png" >/dev/null 2>&1 || true
  sleep 1
  declare -A took=([pictrove]="" [floor]="" [maim]="" [scrot]="" [xdotool]="")
  for i in $(seq "$runs"); do
    settle "$app_pid"
    shortcut_times "$home/shots" 1 "$work/pause-$picture-$i"
    took[pictrove]+="${shortcut_us[0]} "
    for tool in floor maim scrot; do
      settle "$app_pid"
      t0=${EPOCHREALTIME/./}
      case $tool in
        floor) "$floor" "$work/floor-$picture-$i.png" ;;
        maim) maim "$work/maim-$picture-$i.png" ;;
        scrot) scrot "$work/scrot-$picture-$i.png" ;;
      esac
      t1=${EPOCHREALTIME/./}
      took[$tool]+="$(( t1 - t0 )) "
    done
    # What starting xdotool alone costs, inside every Pictrove time.
    t0=${EPOCHREALTIME/./}; xdotool getmouselocation >/dev/null; t1=${EPOCHREALTIME/./}
    took[xdotool]+="$(( t1 - t0 )) "
  done
  # Each run's time, for a spread the summary hides.
  for tool in pictrove floor maim scrot; do echo "$size $picture $tool µs: ${took[$tool]}" >&2; done
  declare -A summary=() bytes=()
  for tool in pictrove floor maim scrot xdotool; do summary[$tool]=$(tr ' ' '\n' <<<"${took[$tool]}" | grep . | stats); done
  bytes[pictrove]=$(size_of "$(newest "$home/shots")")
  for tool in floor maim scrot; do bytes[$tool]=$(size_of "$work/$tool-$picture-1.png"); done
  echo "$size, $picture, $runs interleaved runs of each"
  stats_row "Pictrove shortcut to PNG" "${summary[pictrove]}" "${bytes[pictrove]} bytes"
  stats_row "floor (grab, libdeflate -1)" "${summary[floor]}" "${bytes[floor]} bytes"
  stats_row "maim" "${summary[maim]}" "${bytes[maim]} bytes"
  stats_row "scrot" "${summary[scrot]}" "${bytes[scrot]} bytes"
  stats_row "xdotool alone (in Pictrove's)" "${summary[xdotool]}"
  awk -v p="$(median_of "${summary[pictrove]}")" -v f="$(median_of "${summary[floor]}")" \
      -v m="$(median_of "${summary[maim]}")" -v s="$(median_of "${summary[scrot]}")" \
      -v x="$(median_of "${summary[xdotool]}")" -v pb="${bytes[pictrove]}" -v fb="${bytes[floor]}" \
      -v mb="${bytes[maim]}" -v sb="${bytes[scrot]}" 'BEGIN {
    printf "  ratio of medians: Pictrove %.2f× the floor (goal ≤ 1.1× on the photo), %.2f× without xdotool;", p / f, (p - x) / f
    printf " %.2f× maim, %.2f× scrot\n", p / m, p / s
    printf "  size: %.3f× the floor (goal ≤ 1.05× on the photo), %.2f× maim, %.2f× scrot\n", pb / fb, pb / mb, pb / sb
  }'
  unset took summary bytes
done

[ -n "${PICTROVE_BENCH_MEMORY:-}" ] || exit 0
sleep 3
after_kb=$(rss)
echo "after the captures: $(breakdown)" >&2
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
awk -v rest="$rest_kb" -v after="$after_kb" -v ten="$ten_kb" -v hundred="$hundred_kb" 'BEGIN {
  printf "memory at rest: %.1f MB (goal ≤ 60 MB); after the captures: %.1f MB\n", rest / 1024, after / 1024
  printf "memory after 10 captures: %.1f MB; after 100: %.1f MB, %.2f× (goal ≤ 1.2×)\n", ten / 1024, hundred / 1024, hundred / ten
}'
