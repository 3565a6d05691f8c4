#!/usr/bin/env bash
# A 20 MiB background uploaded to the fake player on loopback (Digest, password set): our
# upload command (zirerir-cmd upload_to_player: device check, script, background, reboot)
# against one curl process making the same exchanges over its kept connection (GET /info,
# the background and a script of the same size as multipart PUTs, the reboot PUT, each
# with Digest), whole processes, time and peak memory.
#   backend/bench/upload.sh [BUILD_DIR] [RUNS]      (BUILD_DIR defaults to build/release)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build/release}" && pwd)"
runs="${2:-9}"
for p in zirerir-cmd zirerir-fake-player; do
  [ -x "$build/$p" ] || { echo "upload.sh: $build/$p is missing; build with tests first (make build)"; exit 1; }
done
command -v curl >/dev/null || { echo "upload.sh: curl is missing"; exit 1; }

tmp="$(mktemp -d)"
fake_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$fake_pid" ] && wait "$fake_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

head -c $((20 << 20)) /dev/urandom >"$tmp/bg.jpg"
mkfifo "$tmp/fake.in"
"$build/zirerir-fake-player" --lifetime 600 --keep-bodies no <"$tmp/fake.in" >"$tmp/fake.out" &
fake_pid=$!
exec 3>"$tmp/fake.in"  # its input stays open until we are done
for _ in $(seq 1 200); do grep -q '^port ' "$tmp/fake.out" 2>/dev/null && break; sleep 0.05; done
port="$(sed -n 's/^port //p' "$tmp/fake.out")"
[ -n "$port" ] || { echo "upload.sh: the fake player did not start"; exit 1; }

mkdir -m 700 "$tmp/home"
design="{\"id\":\"d-bench\",\"name\":\"Bench\",\"background\":{\"kind\":\"image\",\"imagePath\":\"$tmp/bg.jpg\"}}"
player="{\"id\":\"p-bench\",\"name\":\"Bench\",\"ip\":\"127.0.0.1:$port\",\"dwsUsername\":\"admin\",\"dwsPassword\":\"s3cret\"}"
python3 - "$build/zirerir-cmd" "$design" "$player" "$tmp" <<'PY'
import json, sys
cmd, design, player, tmp = sys.argv[1:]
home = tmp + "/home"
json.dump({"argv": [cmd, "upload_to_player", json.dumps({"design": json.loads(design), "player": json.loads(player)})],
           "env": {"HOME": home, "XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
                   "ProgramData": home + "/programdata"}}, open(tmp + "/ours.json", "w"))
PY
# The script our command compiles for that design, so both send the same bytes.
"$build/zirerir-cmd" compile_design "{\"design\": $design}" >"$tmp/compiled.json"
python3 - "$tmp" <<'PY'
import json, sys
tmp = sys.argv[1]
word, _, answer = open(tmp + "/compiled.json").read().partition(" ")
if word != "resolve":
    sys.exit("upload.sh: compile_design failed: " + answer)
open(tmp + "/autorun.brs", "w").write(json.loads(answer))
PY
base="http://127.0.0.1:$port/api/v1"
auth='"--digest", "-u", "admin:s3cret", "-sS", "-f", "-o", "/dev/null"'
cat >"$tmp/ref.json" <<JSON
{"argv": ["curl", $auth, "$base/info",
          "--next", $auth, "-X", "PUT", "-F", "file=@$tmp/bg.jpg;filename=bg.jpg;type=application/octet-stream", "$base/files/sd",
          "--next", $auth, "-X", "PUT", "-F", "file=@$tmp/autorun.brs;type=application/octet-stream", "$base/files/sd",
          "--next", $auth, "-X", "PUT", "$base/control/reboot"]}
JSON
python3 "$here/proc_compare.py" upload_20mib "$runs" "$tmp/ours.json" "$tmp/ref.json"
