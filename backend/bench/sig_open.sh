#!/usr/bin/env bash
# Opening a project with 20 MiB of images, whole processes: our open command
# (zirerir-cmd load_project_from: design.json read, both images copied into the store)
# against `unzip` of the same file, time and peak memory. The driver's own start-up (its
# libraries, about 12 MiB and a good part of the time) is in our figures; the open alone
# against unzip is project_bench's sig_open ratio.
#   backend/bench/sig_open.sh [BUILD_DIR] [RUNS]      (BUILD_DIR defaults to build/release)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build/release}" && pwd)"
runs="${2:-9}"
[ -x "$build/zirerir-cmd" ] || { echo "sig_open.sh: $build/zirerir-cmd is missing; build with tests first (make build)"; exit 1; }
command -v unzip >/dev/null || { echo "sig_open.sh: unzip is missing"; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
head -c $((16 << 20)) /dev/urandom >"$tmp/photo.jpg"
head -c $((4 << 20)) /dev/urandom >"$tmp/overlay.png"
mkdir -m 700 "$tmp/home"
env_json="{\"HOME\": \"$tmp/home\", \"XDG_DATA_HOME\": \"$tmp/home/data\", \"XDG_CONFIG_HOME\": \"$tmp/home/config\", \"ProgramData\": \"$tmp/home/pd\"}"
design="{\"id\":\"d-bench\",\"name\":\"Bench\",\"background\":{\"kind\":\"image\",\"imagePath\":\"$tmp/photo.jpg\"},\"overlay\":{\"kind\":\"image\",\"imagePath\":\"$tmp/overlay.png\"}}"
HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/data" XDG_CONFIG_HOME="$tmp/home/config" ProgramData="$tmp/home/pd" \
  "$build/zirerir-cmd" save_project_to "{\"design\":$design,\"path\":\"$tmp/bench.sig\"}" >/dev/null

cat >"$tmp/ours.json" <<JSON
{"argv": ["$build/zirerir-cmd", "load_project_from", "{\"path\":\"$tmp/bench.sig\"}"], "env": $env_json,
 "before": ["rm", "-rf", "$tmp/home/pd"]}
JSON
cat >"$tmp/ref.json" <<JSON
{"argv": ["unzip", "-q", "-o", "$tmp/bench.sig", "-d", "$tmp/unzipped"], "before": ["rm", "-rf", "$tmp/unzipped"]}
JSON
python3 "$here/proc_compare.py" sig_open_20mib "$runs" "$tmp/ours.json" "$tmp/ref.json"
