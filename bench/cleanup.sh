# Sourced by the benches once `work` names their scratch folder: the
# processes they add to `pids` are ended and the folder removed when the
# bench ends, however it ends.
pids=()
# alive PID: still running (a child that ended stays a zombie until waited for).
bench_alive() { [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
bench_cleanup() {
  local pid left
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A process that takes the signal only as a request (ffplay sometimes
  # does, and runs on) would hold the wait below for ever: after 5 s it is
  # killed.
  for _ in $(seq 50); do
    left=0
    for pid in "${pids[@]}"; do if bench_alive "$pid"; then left=1; fi; done
    [ "$left" = 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do if bench_alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap bench_cleanup EXIT
