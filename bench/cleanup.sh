# Sourced by the benches once `work` names their scratch folder: the
# processes they add to `pids` are ended and the folder removed when the
# bench ends, however it ends.
pids=()
bench_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap bench_cleanup EXIT
