#!/bin/sh
# Checks the test driver from a shell, the way other tests use it: zirerir_cmd_test.sh PATH-TO-zirerir-cmd
set -u
cmd="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect EXIT-CODE EXPECTED-OUTPUT NAME [JSON]
expect() {
    want_rc="$1" want="$2"
    shift 2
    got=$("$cmd" "$@")
    rc=$?
    if [ "$rc" != "$want_rc" ] || [ "$got" != "$want" ]; then
        echo "FAIL: $*"
        echo "  want ($want_rc): $want"
        echo "  got  ($rc): $got"
        failures=$((failures + 1))
    fi
}

export ProgramData="$tmp/pd"
dir="$ProgramData/Tessellink/Lumatrope/Zirerir"

expect 0 'resolve "35.0907"' app_version
expect 3 'reject "Command app_Version not found"' app_Version '{}'
expect 2 'reject "argument is not JSON"' app_version '{'
expect 1 'reject "only http(s) URLs are allowed"' open_url '{"url":"file:///etc/passwd"}'
expect 1 'reject "invalid args `url` for command `open_url`: command open_url missing required key url"' open_url '{}'
expect 1 'reject "main window not found"' show_main_window

expect 0 'resolve 2' load_max_video_player
[ "$(wc -c < "$dir/lumatrope-zirerir.cfg")" = 625 ] || { echo "FAIL: template not written to $dir"; failures=$((failures + 1)); }
expect 0 'resolve ["25p","30p","50p","60p"]' load_frequencies
printf '1280 x 720\nbad\n' > "$dir/resolutions.cfg"
expect 0 'resolve [{"width":1280,"height":720}]' load_resolutions

expect 0 'resolve {}' load_settings
expect 0 'resolve null' save_settings '{"settings":{"players":[{"dwsPassword":"hunter2","id":"player-1"}],"theme":"dark"}}'
expect 0 'resolve {"players":[{"dwsPassword":"hunter2","id":"player-1"}],"theme":"dark"}' load_settings
if grep -q hunter2 "$dir/settings.json" || ! grep -q '"dwsPassword": "dpapi:' "$dir/settings.json"; then
    echo "FAIL: password stored in the clear"
    failures=$((failures + 1))
fi
serial=$("$cmd" machine_serial)
echo "$serial" | grep -Eq '^resolve "SIGN[0-9a-f]{24}"$' || { echo "FAIL: machine_serial: $serial"; failures=$((failures + 1)); }
[ "$("$cmd" machine_serial)" = "$serial" ] || { echo "FAIL: serial differs between runs"; failures=$((failures + 1)); }

: > "$tmp/file"
ProgramData="$tmp/file" expect 1 "reject \"create $tmp/file/Tessellink/Lumatrope/Zirerir: Not a directory (os error 20)\"" \
    save_settings '{"settings":{}}'

[ "$failures" = 0 ] || exit 1
echo "zirerir-cmd: all checks passed"
