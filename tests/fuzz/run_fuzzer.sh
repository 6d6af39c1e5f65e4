#!/bin/sh
# Runs one fuzz target for SECONDS from its corpus (seeded from SEEDS), with
# TMPDIR a folder of its own that goes when the run ends, whatever the end.
# usage: run_fuzzer.sh TARGET SEEDS CORPUS SECONDS
target="$1" seeds="$2" corpus="$3" seconds="$4"
mkdir -p "$corpus" && cp -n "$seeds"/* "$corpus"/ 2>/dev/null
run="$(mktemp -d "${TMPDIR:-/tmp}/orvo-fuzz-run-XXXXXX")" || exit 1
trap 'rm -rf "$run"' EXIT
trap 'exit 1' INT TERM
TMPDIR="$run" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 "$corpus"
