#!/bin/sh
# Photos per minute of `vellumo-cli batch` on this machine: COUNT (default 12) generated 12 MP
# photos (4000 x 3000 JPEG) with a 2 % elliptic hole each, repaired with PatchMatch one photo at
# a time and then one per core. Prints both summary lines (and each run's peak memory).
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
COUNT=${1:-12}
WORK=${2:-$BUILD/batch-bench}
cmake -S . -B "$BUILD" -DVELLUMO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vellumo-cli vellumo_batch_fixtures >/dev/null
if [ ! -f "$WORK/photos/photo$(printf %03d $((COUNT - 1))).jpg" ]; then
  rm -rf "$WORK"
  "$BUILD/bench/vellumo_batch_fixtures" "$WORK" "$COUNT" 4000 3000 2
fi
echo "$(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
# GNU time (Debian's "time"), when it is there, adds the processor time and the peak memory:
# on a machine shared with other work the processor time per photo is the steadier figure.
timer=""
[ -x /usr/bin/time ] && timer="/usr/bin/time -f %U+%S,%M"
for jobs in 1 $(nproc); do
  rm -rf "$WORK/out-$jobs"
  $timer "$BUILD/src/vellumo-cli" batch --jobs "$jobs" \
    --masks "$WORK/masks" -o "$WORK/out-$jobs" "$WORK"/photos/*.jpg 2>"$WORK/time-$jobs" | tail -1
  if [ -n "$timer" ]; then
    tail -1 "$WORK/time-$jobs" | awk -F, -v n="$COUNT" '{ split($1, t, "+");
      printf "  processor time %.1f s (%.2f s a photo), peak memory %d MB\n", t[1] + t[2], (t[1] + t[2]) / n, $2 / 1024 }'
  fi
done
echo "load average before the runs ended: $(cut -d' ' -f1-3 /proc/loadavg)"
