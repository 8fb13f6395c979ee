# Jobs in the background, each with its output in a log of its own in
# $logs: start NAME COMMAND... runs one; finish waits for every job started
# and, for each that failed, says which and shows its log's end. Sourced by
# the scripts that build side by side (test.sh, release.sh).
declare -A running
start() {
  local name=$1
  shift
  ("$@") >"$logs/$name.log" 2>&1 &
  running[$name]=$!
}
finish() {
  local failed=0 name
  for name in "${!running[@]}"; do
    if ! wait "${running[$name]}"; then
      echo "== $name FAILED; the end of its log, $logs/$name.log:" >&2
      tail -n 60 "$logs/$name.log" >&2
      failed=1
    fi
  done
  running=()
  return $failed
}
