#!/bin/sh
# Import time, load time and 512 x 512 run time of the published networks as imported by
# `vellumo-cli models import` (DeepFill v2 at cnum 48, AOT-GAN with 8 blocks), from checkpoints
# with the published keys and shapes and random weights (the time does not depend on the weights).
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
WORK=$BUILD/bench-imported
mkdir -p "$WORK"
[ -f "$WORK/checkpoints/aotgan.pth" ] || /usr/bin/python3 tools/models/import_checkpoint.py testdata "$WORK/checkpoints"
cmake -S . -B "$BUILD" -DVELLUMO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vellumo-cli vellumo_network_bench >/dev/null
rm -rf "$WORK/models"
echo "| checkpoint | import s (convert, load check, install, probe) |"
echo "|---|---|"
for kind in deepfill aotgan; do
  start=$(date +%s.%N)
  VELLUMO_MODEL_DIR="$WORK/models" "$BUILD/src/vellumo-cli" models import "$WORK/checkpoints/$kind.pth" >"$WORK/$kind.log"
  end=$(date +%s.%N)
  echo "| $kind | $(echo "$end - $start" | bc) |"
done
echo
VELLUMO_BENCH_SIDE=${SIDE:-512} "$BUILD/bench/vellumo_network_bench" "$WORK/models" "${REPEATS:-3}"
