#!/usr/bin/env bash
# compile_design against the generator alone, as instructions counted by callgrind
# (compile_steps.cpp): to the answer and until the command has returned. Unlike the times of
# codegen_bench, these counts are the same on a busy machine.
#   backend/bench/compile_instructions.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build/release}" && pwd)"
steps="$build/compile_steps"
command -v valgrind >/dev/null || { echo "compile_instructions.sh: valgrind is not installed"; exit 1; }
[ -x "$steps" ] || { echo "compile_instructions.sh: $steps is missing; build first (make build)"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
count() {
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/$1.out" "$steps" "$1" >"$work/$1.log" 2>&1 ||
    { cat "$work/$1.log"; exit 1; }
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/$1.log"
}
g=$(count generator); a=$(count answer); r=$(count returned)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mi() { awk -v a="$1" 'BEGIN { printf "%.1fM", a / 1e7 }'; }  # per run: 10 runs are counted
echo "RATIO compile_design_instructions_1000_widgets $(ratio "$a" "$g")x ($(mi "$a") vs $(mi "$g") instructions a run)"
echo "RATIO compile_design_instructions_1000_widgets_until_returned $(ratio "$r" "$g")x ($(mi "$r") vs $(mi "$g") instructions a run)"
