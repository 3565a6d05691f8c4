#!/usr/bin/env bash
# Start-up figures of the designer: the time from exec until the page's show_main_window call
# has been answered, and the resident memory of the program and its web processes at idle.
#   backend/bench/startup.sh [BUILD_DIR] [RUNS]      (BUILD_DIR defaults to build/release)
# Runs itself under xvfb-run when there is no display. Uses the test build of the program,
# whose bridge log carries the moment each answer went out; it is the shipped program
# otherwise.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/release}"
runs="${2:-5}"
program="$build/lumatrope-zirerir-test"
[ -x "$program" ] || { echo "startup.sh: $program is missing; build with tests first (make build)"; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build" "$runs"
fi

# Every descendant of a process id, the process itself first.
descendants() {
  local all=("$1") queue=("$1")
  while [ ${#queue[@]} -gt 0 ]; do
    local p="${queue[0]}"; queue=("${queue[@]:1}")
    for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do all+=("$c"); queue+=("$c"); done
  done
  echo "${all[@]}"
}

kb() { awk -v k="$2" '$1 == k":" { print $2 }' "/proc/$1/$3" 2>/dev/null || true; }

times=()
for run in $(seq 1 "$runs"); do
  home="$(mktemp -d)"
  mkdir -m 700 "$home/run"
  log="$home/bridge.log"
  start_ns=$(date +%s%N)
  HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" ProgramData="$home/programdata" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    ZIRERIR_TEST_BRIDGE_LOG="$log" "$program" >"$home/out.txt" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    grep -q '"cmd":"show_main_window"' "$log" 2>/dev/null && break
    sleep 0.05
  done
  answered_ns=$(grep '"cmd":"show_main_window"' "$log" | head -1 | sed -E 's/.*"at_ns":([0-9]+).*/\1/')
  ms=$(( (answered_ns - start_ns) / 1000000 ))
  times+=("$ms")
  if [ "$run" -eq "$runs" ]; then
    sleep 5  # idle
    echo "resident memory at idle, 5 s after the window came up (run $run):"
    total_rss=0; total_pss=0
    for p in $(descendants "$pid"); do
      name=$(cat /proc/"$p"/comm 2>/dev/null || echo "?")
      rss=$(kb "$p" VmRSS status); pss=$(kb "$p" Pss smaps_rollup)
      [ -n "$rss" ] || continue
      printf '  %-22s pid %-7s RSS %7s KiB  PSS %7s KiB\n' "$name" "$p" "$rss" "${pss:-?}"
      total_rss=$((total_rss + rss)); total_pss=$((total_pss + ${pss:-0}))
    done
    printf '  %-34s RSS %7s KiB  PSS %7s KiB\n' "total" "$total_rss" "$total_pss"
  fi
  kill "$pid"; wait "$pid" 2>/dev/null || true
  rm -rf "$home"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "exec to show_main_window answered, $runs runs (ms): ${times[*]}"
echo "  median ${sorted[$(( runs / 2 ))]} ms, best ${sorted[0]} ms"
