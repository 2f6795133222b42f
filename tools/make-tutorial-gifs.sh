#!/bin/sh
# Makes the tutorial animations resources/tutorials/{removeObj,removeLine,smartMark}.gif from the
# running editor under Xvfb (photo: scikit-image's coffee, CC0, see bench/compare-inpainting.sh).
# Needs xvfb-run and ImageMagick's convert (Debian: imagemagick).
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
PHOTO=${1:-$BUILD/bench-photos/coffee.png}
FRAMES=$(mktemp -d)
cmake -S . -B "$BUILD" -DVELLUMO_BUILD_TOOLS=ON >/dev/null
cmake --build "$BUILD" --target vellumo_tutorial_gifs >/dev/null
VELLUMO_MODEL_DIR=/nonexistent xvfb-run -a "$BUILD/tools/vellumo_tutorial_gifs" "$PHOTO" "$FRAMES"
mkdir -p resources/tutorials
for name in removeObj removeLine smartMark; do
  convert -delay 8 -loop 0 "$FRAMES/$name"/frame-*.png -layers Optimize -colors 128 "resources/tutorials/$name.gif"
done
rm -rf "$FRAMES"
ls -l resources/tutorials
