#!/usr/bin/env bash
# Time from the full-screen shortcut to the PNG on disk, and Pictrove's memory
# at rest, beside maim and scrot saving the same screen under Xvfb, and
# beside the floor: a program of ours that runs already, as Pictrove does,
# with its shared-memory segment attached, and for each request only grabs
# the screen, encodes it with the fastest valid PNG encoder we can build,
# the fpnge-class one at its fastest (per-row SIMD filters, a Huffman code
# fitted to each piece, no search for repeats) on as many threads as
# Pictrove uses, and writes the file as it is made (bench/CaptureFloor.cpp).
# The floor is timed from the request to the file as Pictrove is from the
# key, and its own phases are printed; every file is decoded whole by libpng
# and by zlib, and the bench stops when one can't be.
#
# Pictrove's time starts as the 3 of Ctrl+Shift+3 goes down, the modifiers
# held already (bench/KeyPress.cpp); KEYS=xdotool times it from the start of
# an xdotool that types all three, as a desktop's command binding would. The
# floor writes each file twice: as Pictrove must, durably (nameless, its
# data flushed, then named: no crash leaves a name on a part of a file),
# and plainly (written under a name of its own, then renamed); the goal is
# against the first, and both are printed.
#
# Then the capture over history: a Pictrove of its own takes 300 captures in
# a row, every card left on the screen, each time and its memory noted; at
# captures 1-10, 100-110 and 290-300 each capture is followed by a floor run.
#
# What the screen shows is what people capture: a busy photo full screen, and
# a desktop of windows with text over a photo, at 3840×2160 and 1920×1080
# (bench/BenchContent.cpp draws both on the spot). The runs are interleaved,
# Pictrove, the floor, maim, scrot, then again, so that a slow moment of the
# machine falls on all of them; each starts once Pictrove is idle.
#
#   taskset -c 2-4 bench/app-capture.sh      (after scripts/build; RUNS=7 by default)
#   SIZES=1920x1080 bench/app-capture.sh     one size only
#   HISTORY=0 bench/app-capture.sh           without the 300 captures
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
presser="$root/build/bench/pictrove-key-press"
runs=${RUNS:-7}
sizes=${SIZES:-3840x2160 1920x1080}

if [ -z "${PICTROVE_BENCH_SIZE:-}" ]; then
  for f in "$app" "$floor" "$content" "$presser"; do [ -x "$f" ] || { echo "Build first: scripts/build ($f)" >&2; exit 1; }; done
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
source "$root/bench/cleanup.sh"

source "$root/bench/shortcut-times.sh"
source "$root/bench/stats.sh"
[ "${KEYS:-}" = xdotool ] || { key_presser "$presser" "$work"; pids+=($key_presser_pid); }
"$content" photo "$width" "$height" "$work/photo.png"
"$content" desktop "$width" "$height" "$work/desktop.png"

openbox >/dev/null 2>&1 & pids+=($!)
trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 & pids+=($!)
sleep 1

# start_app HOME [SETTINGS]: Pictrove in a home of its own, as after the
# first launch: the What's New window of a new installation, a window the
# window manager frames, would stay open through every capture. SETTINGS are
# more of the settings record's keys. Sets app_pid, rest_kb and rest_anon_kb.
version=$(bundle_version "$bundle")
start_app() {
  local home=$1 settings=${2:-}
  mkdir -p "$home/.config/pictrove" "$home/run" "$home/shots"
  chmod 700 "$home/run"
  cat > "$home/.config/pictrove/defaults.json" <<JSON
{"whatsNew.lastSeenVersion": "$version", "preferences.v1": {${settings}"hasCompletedOnboarding": true, "saveFolderPath": "$home/shots"}}
JSON
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
    XDG_CACHE_HOME="$home/cache" "$app" >/dev/null 2>&1 & app_pid=$!
  pids+=($app_pid)
  for _ in $(seq 200); do xdotool search --class '^Pictrove$' >/dev/null 2>&1 && break; sleep 0.05; done
  sleep 3
  rest_kb=$(rss)
  rest_anon_kb=$(anon)
  xdotool mousemove $(( width / 2 )) $(( height / 2 ))
}
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$app_pid/status"; }
anon() { awk '/^RssAnon/ { print $2 }' "/proc/$app_pid/status"; }
breakdown() { grep -E "^(RssAnon|RssFile|RssShmem)" "/proc/$app_pid/status" | tr -s " \t" " " | tr "\n" " "; }

# The floor, started once and kept, as Pictrove is: floor_run durable|plain
# FILE asks it for FILE written so and puts the time to the file in
# floor_us, its phases in floor_phases.
mkfifo "$work/floor-in" "$work/floor-out"
"$floor" <"$work/floor-in" >"$work/floor-out" & pids+=($!)
exec {floor_in}>"$work/floor-in" {floor_out}<"$work/floor-out"
mkfifo "$work/floor-pause"
exec {floor_pause}<>"$work/floor-pause"
floor_warm() {
  for mode in durable plain; do
    echo "$mode $work/floor-warm.png" >&"$floor_in"; read -r _ <&"$floor_out"; rm -f "$work/floor-warm.png"
  done
}
floor_run() {
  local t0 t1
  t0=${EPOCHREALTIME/./}
  echo "$1 $2" >&"$floor_in"
  until [ -e "$2" ]; do
    [ $(( ${EPOCHREALTIME/./} - t0 )) -le 10000000 ] || { echo "The floor wrote no $2 within 10 s." >&2; exit 1; }
    read -r -t 0.002 -u "$floor_pause" _ || true
  done
  t1=${EPOCHREALTIME/./}
  read -r floor_phases <&"$floor_out"
  floor_us=$(( t1 - t0 ))
}
# valid FILE: decoded whole by libpng (the floor's --check) and its IDAT
# stream inflated by zlib to the size its header gives; stops the bench
# when not.
valid() {
  "$floor" --check "$1" >/dev/null || { echo "not a valid PNG (libpng): $1" >&2; exit 1; }
  python3 - "$1" <<'PY' || { echo "not a valid PNG (zlib): $1" >&2; exit 1; }
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat, ihdr = 8, b"", None
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR": ihdr = struct.unpack(">IIBB", body[:10])
    if kind == b"IDAT": idat += body
    pos += 12 + n
w, h, depth, colour = ihdr
channels = {2: 3, 6: 4}[colour]
assert len(zlib.decompress(idat)) == h * (w * channels * depth // 8 + 1)
PY
}

# Its buffers grown once, as Pictrove's are by its start and first capture.
floor_warm
home="$work/home"
start_app "$home"
size_of() { stat -c %s "$1"; }
newest() { ls -t "$1"/*.png | head -1; }
for picture in photo desktop; do
  display -window root "$work/$picture.png" >/dev/null 2>&1 || true
  sleep 1
  declare -A took=([pictrove]="" [floor]="" [plainfloor]="" [maim]="" [scrot]="" [xdotool]="")
  phases="" plainphases=""
  for i in $(seq "$runs"); do
    settle "$app_pid"
    shortcut_times "$home/shots" 1 "$work/pause-$picture-$i"
    took[pictrove]+="${shortcut_us[0]} "
    for tool in floor plainfloor maim scrot; do
      settle "$app_pid"
      t0=${EPOCHREALTIME/./}
      case $tool in
        floor) floor_run durable "$work/floor-$picture-$i.png"; phases+="$floor_phases; " ;;
        plainfloor) floor_run plain "$work/plainfloor-$picture-$i.png"; plainphases+="$floor_phases; " ;;
        maim) maim "$work/maim-$picture-$i.png" ;;
        scrot) scrot "$work/scrot-$picture-$i.png" ;;
      esac
      t1=${EPOCHREALTIME/./}
      # The floor's time is its own: from the request to the file.
      case $tool in *floor) t0=0 t1=$floor_us ;; esac
      took[$tool]+="$(( t1 - t0 )) "
    done
    # What starting xdotool alone costs, inside every Pictrove time.
    t0=${EPOCHREALTIME/./}; xdotool getmouselocation >/dev/null; t1=${EPOCHREALTIME/./}
    took[xdotool]+="$(( t1 - t0 )) "
  done
  # Each run's time, for a spread the summary hides.
  for tool in pictrove floor plainfloor maim scrot; do echo "$size $picture $tool µs: ${took[$tool]}" >&2; done
  echo "$size $picture floor's own grab, encode+write, flush+name µs: durable $phases plain $plainphases" >&2
  valid "$(newest "$home/shots")"
  valid "$work/floor-$picture-1.png"
  valid "$work/plainfloor-$picture-1.png"
  declare -A summary=() bytes=()
  for tool in pictrove floor plainfloor maim scrot xdotool; do summary[$tool]=$(tr ' ' '\n' <<<"${took[$tool]}" | grep . | stats); done
  bytes[pictrove]=$(size_of "$(newest "$home/shots")")
  for tool in floor plainfloor maim scrot; do bytes[$tool]=$(size_of "$work/$tool-$picture-1.png"); done
  echo "$size, $picture, $runs interleaved runs of each"
  if [ "${KEYS:-}" = xdotool ]; then pressed="from xdotool's start"; else pressed="from the key down"; fi
  stats_row "Pictrove shortcut to PNG" "${summary[pictrove]}" "${bytes[pictrove]} bytes, $pressed"
  stats_row "floor (fpnge-class, durable)" "${summary[floor]}" "${bytes[floor]} bytes"
  stats_row "floor with a plain write" "${summary[plainfloor]}" "${bytes[plainfloor]} bytes"
  stats_row "maim" "${summary[maim]}" "${bytes[maim]} bytes"
  stats_row "scrot" "${summary[scrot]}" "${bytes[scrot]} bytes"
  [ "${KEYS:-}" = xdotool ] && stats_row "xdotool alone (in Pictrove's)" "${summary[xdotool]}"
  awk -v p="$(median_of "${summary[pictrove]}")" -v f="$(median_of "${summary[floor]}")" \
      -v pf="$(median_of "${summary[plainfloor]}")" \
      -v m="$(median_of "${summary[maim]}")" -v s="$(median_of "${summary[scrot]}")" \
      -v x="$(median_of "${summary[xdotool]}")" -v xd="${KEYS:-}" -v pb="${bytes[pictrove]}" -v fb="${bytes[floor]}" \
      -v mb="${bytes[maim]}" -v sb="${bytes[scrot]}" 'BEGIN {
    printf "  ratio of medians: Pictrove %.2f× the fpnge-class durable floor (goal ≤ 1.1× on the photo), %.2f× the floor with a plain write", p / f, p / pf
    if (xd == "xdotool") printf ", %.2f× without xdotool", (p - x) / f
    printf "; %.2f× maim, %.2f× scrot (goal ≤ 0.5× on the photo)\n", p / m, p / s
    printf "  size: %.3f× the file of the fpnge-class floor (goal ≤ 1.05× on the photo), %.2f× maim, %.2f× scrot\n", pb / fb, pb / mb, pb / sb
  }'
  unset took summary bytes
done

[ -n "${PICTROVE_BENCH_MEMORY:-}" ] || exit 0
sleep 3
echo "after the captures: $(breakdown)" >&2
awk -v rest="$rest_kb" -v after="$(rss)" 'BEGIN {
  printf "memory at rest: %.1f MB (goal ≤ 60 MB); after the captures: %.1f MB\n", rest / 1024, after / 1024
}'
[ "${HISTORY:-1}" = 1 ] || exit 0

# The capture over history, in a Pictrove of its own: 300 captures of the
# photo, every card left up, and the floor beside it at three stretches.
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
display -window root "$work/photo.png" >/dev/null 2>&1 || true
sleep 1
home="$work/history"
start_app "$home"
echo "$size, the photo, 300 captures in a row with their cards left up"
declare -A pict=() flo=()
for n in $(seq 300); do
  settle "$app_pid"
  shortcut_times "$home/shots" 1 "$work/pause-history-$n"
  stretch=""
  if [ "$n" -le 10 ]; then stretch=1-10; elif [ "$n" -ge 100 ] && [ "$n" -le 110 ]; then stretch=100-110
  elif [ "$n" -ge 290 ]; then stretch=290-300; fi
  if [ -n "$stretch" ]; then
    pict[$stretch]+="${shortcut_us[0]} "
    settle "$app_pid"
    floor_run durable "$work/floor-history-$n.png"
    flo[$stretch]+="$floor_us "
    rm -f "$work/floor-history-$n.png"
  fi
  case $n in
    10 | 100 | 300)
      sleep 3
      echo "after $n captures: $(breakdown)" >&2
      awk -v n="$n" -v rest="$rest_kb" -v now="$(rss)" 'BEGIN {
        printf "  memory after %d captures: %.1f MB, rest + %.1f MB (goal ≤ rest + 15 MB)\n", n, now / 1024, (now - rest) / 1024 }' ;;
  esac
done
valid "$(newest "$home/shots")"
first=""
for stretch in 1-10 100-110 290-300; do
  echo "captures $stretch µs: Pictrove ${pict[$stretch]} floor ${flo[$stretch]}" >&2
  p=$(tr ' ' '\n' <<<"${pict[$stretch]}" | grep . | stats)
  f=$(tr ' ' '\n' <<<"${flo[$stretch]}" | grep . | stats)
  stats_row "Pictrove, captures $stretch" "$p"
  stats_row "floor (durable) beside them" "$f"
  [ -z "$first" ] && first="$(median_of "$p") $(median_of "$f")"
  # Against the first stretch as it is, and against it with each stretch
  # taken over its own floor, which a busier moment of the machine slows alike.
  awk -v p="$(median_of "$p")" -v f="$(median_of "$f")" -v one="$first" -v s="$stretch" 'BEGIN {
    split(one, o, " ")
    printf "  captures %s: %.2f× the floor, %.2f× captures 1-10 (goal ≤ 1.05×), %.2f× over the floors\n",
      s, p / f, p / o[1], (p / f) / (o[1] / o[2]) }'
done

# Once the cards close: a Pictrove whose cards go after 2 s, 20 captures,
# and its anonymous memory once they are gone (the clipboard's copy of the
# last capture is its file, read when a program pastes it, so it isn't in
# that memory).
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
home="$work/closing"
start_app "$home" '"quickAccessAutoDismiss": 2, '
shortcut_times "$home/shots" 20 "$work/pause-closing"
sleep 8
echo "20 captures, their cards closed: $(breakdown)" >&2
awk -v rest="$rest_anon_kb" -v now="$(anon)" -v png="$(size_of "$(newest "$home/shots")")" 'BEGIN {
  printf "  anonymous memory once 20 cards closed: %.1f MB, rest + %.1f MB (the last PNG on the clipboard, %.1f MB, is read from its file)\n",
    now / 1024, (now - rest) / 1024, png / 1048576 }'
