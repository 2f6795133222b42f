#!/bin/sh
# Times the two repair networks at full size (random weights: the time does not depend on them)
# and the repair road around them. The models are generated, never committed: needs
# python3-torch and python3-onnx, which this installs when missing.
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
MODELS=$BUILD/bench-models
if ! /usr/bin/python3 -c "import torch, onnx" 2>/dev/null; then
  echo "Installing python3-torch and python3-onnx to generate the models"
  apt-get install -y --no-install-recommends python3-torch python3-onnx >/dev/null
fi
[ -f "$MODELS/AOTGAN_ImageType_NewOutput_quantized_fp16.onnx" ] || tools/models/make_repair_models.py full "$MODELS"
cmake -S . -B "$BUILD" -DVELLUMO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vellumo_network_bench >/dev/null
"$BUILD/bench/vellumo_network_bench" "$MODELS" "${REPEATS:-3}"
