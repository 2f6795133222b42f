#!/bin/sh
# Runs each fuzz target of a VELLUMO_FUZZ build for the given seconds, one after the other (one
# fuzzing process at a time), starting from its committed corpus under tests/fuzz/corpus. Inputs
# that reach new code are kept in BUILD_DIR/corpus/<target>, faults in BUILD_DIR/artifacts.
# Fails when any target found a crash, a hang, a leak or a sanitizer report.
#   sh scripts/fuzz.sh BUILD_DIR SECONDS TARGET...
set -u
build=$1 seconds=$2
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/artifacts"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$here/tests/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=""
for target in "$@"; do
  mkdir -p "$build/corpus/$target"
  echo "== fuzz_$target for $seconds s"
  # Its own progress lines for each new input are left out; the status goes through a file, as
  # the pipe's is grep's.
  { "$build/tests/fuzz/fuzz_$target" "$build/corpus/$target" "$here/tests/fuzz/corpus/$target" \
        -max_total_time="$seconds" -keep_seed=1 -close_fd_mask=1 -timeout=25 -rss_limit_mb=3072 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" 2>&1
    echo $? > "$build/artifacts/status"; } | grep --line-buffered -v -E "^#[0-9]+.*(NEW|REDUCE)|^[[:space:]]+NEW_FUNC|^libpng "
  [ "$(cat "$build/artifacts/status")" = 0 ] || failed="$failed $target"
done
if [ -n "$failed" ]; then
  echo "Faults found in:$failed (inputs in $build/artifacts)" >&2
  exit 1
fi
