#!/bin/sh
# Runs our completion engine and other inpainting tools side by side on real photos.
# Photos: scikit-image's sample photos from Debian's python3-skimage package (astronaut: NASA,
# public domain; coffee: Rachel Michetti, CC0; chelsea: Stefan van der Walt, CC0; rocket: NASA,
# public domain), unpacked without installing the package.
# Peers: OpenCV's cv::inpaint (Telea, Navier-Stokes), cv::xphoto::inpaint (shift-map, FSR fast;
# libopencv-contrib-dev) and G'MIC's inpaint_matchpatch (package gmic).
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
OUT=${1:-$BUILD/inpaint-compare}
PHOTOS=$BUILD/bench-photos

if ! command -v gmic >/dev/null 2>&1; then
  echo "Installing gmic for the comparison"
  apt-get install -y --no-install-recommends gmic >/dev/null
fi
if [ ! -d "$PHOTOS" ]; then
  tmp=$(mktemp -d)
  (cd "$tmp" && apt-get download python3-skimage >/dev/null && dpkg-deb -x python3-skimage_*.deb x)
  mkdir -p "$PHOTOS"
  for f in astronaut.png coffee.png chelsea.png rocket.jpg; do
    cp "$tmp"/x/usr/lib/python3/dist-packages/skimage/data/$f "$PHOTOS/"
  done
  rm -rf "$tmp"
fi
cmake -S . -B "$BUILD" -DVELLUMO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vellumo-cli vellumo_inpaint_compare >/dev/null
"$BUILD/bench/vellumo_inpaint_compare" --cli "$BUILD/src/vellumo-cli" --out "$OUT" "$PHOTOS"/*
echo "Contact sheets and results in $OUT"
