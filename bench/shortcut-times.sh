# Sourced by the benches that press the full-screen shortcut (and, for
# bundle_version and settle, the Wayland one).
#
# shortcut_times FOLDER RUNS PAUSE: presses Ctrl+Shift+3 RUNS times and puts
# the time from each press to a new PNG in FOLDER, in microseconds, in the
# array `shortcut_us`; the bench ends when one makes none within 10 s.
# PAUSE is a file name for a pipe of its own. After key_presser, the time
# starts as the 3 goes down, Ctrl and Shift held already; else with an
# xdotool that starts and types all three.
#
# The wait for the file runs on shell builtins alone: a process started every
# two milliseconds would both add to the time and take processor time from
# the capture. `read` on a pipe that never gets a line is the pause.
shortcut_times() {
  local folder=$1 runs=$2 fifo=$3 pause shots before t0 t1
  shopt -s nullglob
  count() { local f=("$folder"/*.png); shots=${#f[@]}; }
  mkfifo "$fifo"
  exec {pause}<>"$fifo"
  shortcut_us=()
  for _ in $(seq "$runs"); do
    count; before=$shots
    if [ -n "${key_presser_in:-}" ]; then
      echo >&"$key_presser_in"
      read -r t0 <&"$key_presser_out"
    else
      t0=${EPOCHREALTIME/./}
      xdotool key ctrl+shift+3
    fi
    until count; [ "$shots" -gt "$before" ]; do
      if [ $(( ${EPOCHREALTIME/./} - t0 )) -gt 10000000 ]; then
        echo "The shortcut made no capture in $folder within 10 s." >&2
        exit 1
      fi
      read -r -t 0.002 -u "$pause" _ || true
    done
    t1=${EPOCHREALTIME/./}
    shortcut_us+=($(( t1 - t0 )))
    sleep 0.5
  done
  exec {pause}<&-
}

# key_presser PRESSER DIR: starts build/bench/pictrove-key-press, kept for
# every shortcut_times after, its pipes made in DIR. Its process id goes in
# `key_presser_pid`.
key_presser() {
  mkfifo "$2/key-press-in" "$2/key-press-out"
  "$1" <"$2/key-press-in" >"$2/key-press-out" & key_presser_pid=$!
  exec {key_presser_in}>"$2/key-press-in" {key_presser_out}<"$2/key-press-out"
}

# bundle_version BUNDLE: the version in the bundle's Info.json, which a
# bench's settings name as seen so that What's New stays shut.
bundle_version() {
  sed -n 's/.*"CFBundleShortVersionString": *"\([^"]*\)".*/\1/p' "$1/Info.json"
}

# settle PID: waits (up to 10 s) until the process has used no processor
# time for 0.2 s: what Pictrove does in the background after a capture
# (reading the text of it, for one) would otherwise fall on the next run,
# ours or a peer's.
settle() {
  local before after
  for _ in $(seq 50); do
    before=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    sleep 0.2
    after=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    [ "$before" = "$after" ] && return
  done
}
