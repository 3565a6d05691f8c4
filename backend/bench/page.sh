#!/usr/bin/env bash
# The built page in headless Chromium (page_bench.mjs): opening 1,000 widgets against a blank
# page building as many boxes, and the script time per drag move at 500 elements against 10.
#   backend/bench/page.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ -f "$here/../../frontend/dist/index.html" ] || { echo "page.sh: the page is not built (make page)"; exit 1; }
exec node "$here/page_bench.mjs" "${2:-7}"
