#!/usr/bin/env bash
# Start-up of the designer against a bare GTK + WebKitGTK window (bare_window.cpp: hidden until
# its page asks to be shown), the programs run by turns in fresh homes. The reference is the
# bare window with its web process in WebKit's sandbox and drawing the same way, as ours does:
#   - exec to window mapped (x_frame_watch sees the map), median over the runs;
#   - PSS of the whole process tree 5 s after exec, median, each process read the same way
#     (its smaps_rollup), and the median of each kind of process (program, web, network ...);
#   - exec to page usable (splash removed, toolbar present), with the update check answered at
#     once (its proxy refuses), and the longest frame gap from the start of the splash's fade
#     until 300 ms after it is gone; both against the goals of 1.2 s and 100 ms, and "usable"
#     also against the bare window's map time plus the splash's fixed 630 ms.
# The bare window outside the sandbox is measured too, for what the sandbox itself costs.
#   backend/bench/startup.sh [BUILD_DIR] [RUNS]      (BUILD_DIR defaults to build/release)
# GPU_COMPOSITING=1 (or 0) runs the designer's test build with that drawing path forced, where
# the shipped program chooses it from the machine.
# Prints RATIO lines; runs itself under xvfb-run when there is no display.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build/release}" && pwd)"
runs="${2:-5}"
ours="$build/lumatrope-zirerir"
ours_test="$build/lumatrope-zirerir-test"
watch="$build/x_frame_watch"
for f in "$ours" "$ours_test" "$watch"; do
  [ -x "$f" ] || { echo "startup.sh: $f is missing; build first (make build)"; exit 1; }
done
forced=()
if [ -n "${GPU_COMPOSITING:-}" ]; then
  forced=(env ZIRERIR_TEST_GPU_COMPOSITING="$GPU_COMPOSITING")
  ours="$ours_test"
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$build" "$runs"
fi

# The bare window draws the way ours does: GPU compositing only where the designer would use it
# (forced above, or a render node of a real driver and no software GL asked for).
bare_way=(--no-gpu-compositing)
if [ -n "${GPU_COMPOSITING:-}" ]; then
  if [ "$GPU_COMPOSITING" = 1 ]; then bare_way=(); fi
else
  soft="$(printf '%s' "${LIBGL_ALWAYS_SOFTWARE:-}" | tr '[:upper:]' '[:lower:]')"
  gallium="$(printf '%s' "${GALLIUM_DRIVER:-}" | tr '[:upper:]' '[:lower:]')"
  case "$soft" in 1|true|y|yes) ;; *)
    case "$gallium" in llvmpipe|softpipe|swr) ;; *)
      for node in /sys/class/drm/renderD*; do
        [ -e "$node" ] || continue
        driver="$(readlink "$node/device/driver" 2>/dev/null || true)"
        if [ "${driver##*/}" != vgem ]; then bare_way=(); fi
      done ;;
    esac ;;
  esac
fi

bare="$build/bench/bare_window"
if [ ! -x "$bare" ] || [ "$here/bare_window.cpp" -nt "$bare" ]; then
  mkdir -p "$build/bench"
  # shellcheck disable=SC2046
  g++ -std=c++20 -O2 -o "$bare" "$here/bare_window.cpp" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Every descendant of a process id, the process itself first.
descendants() {
  local all=("$1") queue=("$1")
  while [ ${#queue[@]} -gt 0 ]; do
    local p="${queue[0]}"; queue=("${queue[@]:1}")
    for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do all+=("$c"); queue+=("$c"); done
  done
  echo "${all[@]}"
}

# "<total KiB> <kind>=<KiB>,... <private KiB> <anonymous KiB>": the PSS of the tree and of each kind
# of process in it (the program itself, then its helpers by name; two of one name add up), then the
# tree's private memory and its anonymous memory (heaps, script heap, stacks). Private memory still
# moves with other programs that map the same libraries (a library page counts as private while no
# other process maps it); anonymous memory does not.
tree_pss_kib() {
  local p v kind
  for p in $(descendants "$1"); do
    v=$(awk '$1 == "Pss:" { p = $2 } $1 ~ /^Private_(Clean|Dirty):$/ { u += $2 } $1 == "Pss_Anon:" { a = $2 }
      END { print p + 0, u + 0, a + 0 }' \
      "/proc/$p/smaps_rollup" 2>/dev/null || true)
    kind=$(tr -c '[:alnum:]\n' _ <"/proc/$p/comm" 2>/dev/null || echo gone)
    [ "$p" = "$1" ] && kind=program
    echo "$kind ${v:-0 0 0}"
  done | awk '{ t += $2; u += $3; a += $4; if (!($1 in k)) o[++n] = $1; k[$1] += $2 }
    END { s = ""; for (i = 1; i <= n; i++) s = s (i > 1 ? "," : "") o[i] "=" k[o[i]]; print t + 0, s, u + 0, a + 0 }'
}

fresh_home() {
  local home
  home="$(mktemp -d -p "$work")"
  mkdir -m 700 "$home/run"
  echo "$home"
}

# Starts a program in HOME; the update check's proxy refuses at once. Prints its pid.
start_program() {
  local home="$1"; shift
  HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" ProgramData="$home/programdata" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    HTTPS_PROXY=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 \
    http_proxy=http://127.0.0.1:9 NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 \
    "$@" >"$home/out.txt" 2>&1 &
  echo $!
}

# Ends a program and waits (up to 10 s) until its web and network processes are gone too, so
# that they take nothing from the next run.
stop_program() {
  local tree
  tree=$(descendants "$1")
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  for _ in $(seq 1 1000); do
    local left=0 p
    for p in $tree; do [ -e "/proc/$p" ] && left=1; done
    [ "$left" = 0 ] && break
    sleep 0.01
  done
}

# One start of a program: prints "<ms to map> <PSS KiB at 5 s> <kind>=<KiB>,... <private KiB> <anonymous KiB>".
window_run() {
  local home pid start_ns map_ns
  home="$(fresh_home)"
  "$watch" 1000 0 60 >"$home/watch.txt" &
  local watcher=$!
  for _ in $(seq 1 200); do grep -q ready "$home/watch.txt" 2>/dev/null && break; sleep 0.01; done
  start_ns=$(date +%s%N)
  pid=$(start_program "$home" "$@")
  wait "$watcher" || true
  map_ns=$(awk '$1 == "map" { print $2 }' "$home/watch.txt")
  [ -n "$map_ns" ] || { echo "startup.sh: no window came up for $*" >&2; exit 1; }
  sleep "$(awk -v s="$start_ns" -v n="$(date +%s%N)" 'BEGIN { d = 5 - (n - s) / 1e9; print (d > 0 ? d : 0) }')"
  local pss
  pss=$(tree_pss_kib "$pid")
  stop_program "$pid"
  echo "$(( (map_ns - start_ns) / 1000000 )) $pss"
}

# The page's own view of its start-up, reported through a command call the bridge log keeps.
cat >"$work/usable.js" <<'JS'
if (window === window.top && location.protocol === 'zirerir:') {
  let fadeAt = null, usableAt = null, last = null, gap = 0;
  const frame = (now) => {
    const toolbar = document.getElementById('designer-toolbar');
    const splash = document.querySelector('.splash');
    if (fadeAt !== null && last !== null) gap = Math.max(gap, now - last);
    if (fadeAt === null && toolbar) fadeAt = now;
    if (usableAt === null && toolbar && !splash) usableAt = now;
    last = now;
    if (usableAt !== null && now - usableAt > 300) {
      const wall = performance.timeOrigin + usableAt;
      window.webkit.messageHandlers.zirerir.postMessage(JSON.stringify({ cmd: 'zz_usable',
        args: { usableWallMs: wall, fadeMs: usableAt - fadeAt, maxGapMs: gap } })).catch(() => {});
      return;
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}
JS

# One start of the test build: prints "<ms to usable> <longest frame gap ms>".
usable_run() {
  local home pid start_ns line
  home="$(fresh_home)"
  start_ns=$(date +%s%N)
  pid=$(start_program "$home" "${forced[@]}" env ZIRERIR_TEST_USER_SCRIPT="$work/usable.js" ZIRERIR_TEST_BRIDGE_LOG="$home/bridge.log" \
    "$ours_test")
  for _ in $(seq 1 1200); do grep -q '"cmd":"zz_usable"' "$home/bridge.log" 2>/dev/null && break; sleep 0.05; done
  line=$(grep '"cmd":"zz_usable"' "$home/bridge.log" 2>/dev/null | head -1 || true)
  stop_program "$pid"
  [ -n "$line" ] || { echo "startup.sh: the page did not become usable" >&2; exit 1; }
  python3 -c 'import json,sys; a=json.loads(json.loads(sys.argv[1])["args"]); s=int(sys.argv[2])/1e6
print(round(a["usableWallMs"]-s), round(a["maxGapMs"]))' "$line" "$start_ns"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ours_map=(); ours_pss=(); bare_map=(); bare_pss=(); open_map=(); open_pss=(); usable=(); gaps=()
ours_uss=(); bare_uss=(); ours_anon=(); bare_anon=()
ours_kinds=""; bare_kinds=""
for run in $(seq 1 "$runs"); do
  # Turns alternate, so that a slow spell of the machine falls on each.
  if [ $((run % 2)) -eq 1 ]; then order="ours bare open"; else order="open bare ours"; fi
  for who in $order; do
    case "$who" in
      ours) read -r m p k u a < <(window_run "${forced[@]}" "$ours"); ours_map+=("$m"); ours_pss+=("$p")
        ours_kinds+="$k,"; ours_uss+=("$u"); ours_anon+=("$a") ;;
      bare) read -r m p k u a < <(window_run "$bare" --sandbox "${bare_way[@]}"); bare_map+=("$m"); bare_pss+=("$p")
        bare_kinds+="$k,"; bare_uss+=("$u"); bare_anon+=("$a") ;;
      open) read -r m p _ _ < <(window_run "$bare" "${bare_way[@]}"); open_map+=("$m"); open_pss+=("$p") ;;
    esac
  done
  read -r u g < <(usable_run); usable+=("$u"); gaps+=("$g")
done

echo "exec to window mapped (ms): ours ${ours_map[*]}; bare ${bare_map[*]}; bare outside the sandbox ${open_map[*]}"
echo "tree PSS at 5 s (KiB): ours ${ours_pss[*]}; bare ${bare_pss[*]}; bare outside the sandbox ${open_pss[*]}"
# The median of each kind of process over the runs.
kinds() {
  local k
  for k in $(printf '%s' "$1" | tr ',' '\n' | cut -s -d= -f1 | awk '!seen[$0]++'); do
    # shellcheck disable=SC2046
    printf '%s %s MiB; ' "$k" "$(median $(printf '%s' "$1" | tr ',' '\n' | awk -F= -v k="$k" '$1 == k { print $2 }') |
      awk '{ printf "%.1f", $1 / 1024 }')"
  done
}
echo "PSS by process (median): ours $(kinds "$ours_kinds")| bare $(kinds "$bare_kinds")"
echo "exec to page usable (ms): ${usable[*]}; longest frame gap in the fade (ms): ${gaps[*]}"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# a / b to two places, or to as many as the third argument says
ratio() { awk -v a="$1" -v b="$2" -v n="${3:-2}" 'BEGIN { printf "%." n "f", a / b }'; }
om=$(median "${ours_map[@]}"); bm=$(median "${bare_map[@]}"); xm=$(median "${open_map[@]}")
op=$(median "${ours_pss[@]}"); bp=$(median "${bare_pss[@]}"); xp=$(median "${open_pss[@]}")
um=$(median "${usable[@]}"); gm=$(median "${gaps[@]}")
echo "RATIO startup_window_visible $(ratio "$om" "$bm")x ($om ms vs $bm ms)"
# Three places: the goal (1.15) lies within a hundredth of where the tree stands.
echo "RATIO startup_idle_pss $(ratio "$op" "$bp" 3)x ($op KiB vs $bp KiB)"
ou=$(median "${ours_uss[@]}"); bu=$(median "${bare_uss[@]}")
echo "RATIO startup_idle_private $(ratio "$ou" "$bu")x ($((ou / 1024)) MiB vs $((bu / 1024)) MiB)"
oa=$(median "${ours_anon[@]}"); ba=$(median "${bare_anon[@]}")
echo "RATIO startup_idle_anonymous $(ratio "$oa" "$ba")x ($((oa / 1024)) MiB vs $((ba / 1024)) MiB)"
# What the sandbox costs the bare window itself.
echo "RATIO startup_window_visible_vs_unsandboxed_bare $(ratio "$om" "$xm")x ($om ms vs $xm ms)"
echo "RATIO startup_idle_pss_vs_unsandboxed_bare $(ratio "$op" "$xp")x ($((op / 1024)) MiB vs $((xp / 1024)) MiB)"
echo "RATIO startup_page_usable $(ratio "$um" 1200)x ($um ms vs 1200 ms goal)"
# The earliest any page could be usable here: shown as fast as the bare window, its steps taking
# no time, then the splash's fixed 280 ms linger and 350 ms fade.
floor=$((bm + 280 + 350))
echo "RATIO startup_page_usable_vs_floor $(ratio "$um" "$floor")x ($um ms vs $floor ms: bare window + 630 ms)"
echo "RATIO startup_fade_frame_gap $(ratio "$gm" 100)x ($gm ms vs 100 ms goal)"
