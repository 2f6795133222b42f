#!/bin/sh
# Installs the Debian packages the build needs, and only those that are missing. With the
# argument "package", also what making the Debian package needs (`make deb`): dpkg-shlibdeps and
# file compute the package's dependencies, help2man makes the manual pages. With "fuzz", also clang
# and its runtime with libFuzzer and the sanitizers (`make fuzz`).
# As root it runs apt-get; otherwise sudo when there is one; otherwise it prints the one
# apt-get line to run and fails.
set -eu

# qt6-qpa-plugins, python3-pyatspi, at-spi2-core, dbus-daemon, xdotool: one test drives the real
# window on a virtual X display through the accessibility bus (tools/a11y).
# qt6-translations-l10n: the toolkit's own texts (file dialogs) in German and Arabic.
# python3, python3-torch, python3-onnx: `vellumo-cli models import` converts published checkpoints
# with them (the program itself runs without Python); the tests import checkpoints.
# python3-yaml: a test reads the Kubernetes Job of docs/cluster and runs its indices.
# libjpeg-dev: a saved JPEG keeps the chroma subsampling and tables of the photo it came from.
# libopenblas0-pthread: OpenCV's matrix products go through the system BLAS; Debian's reference
# BLAS made the repair networks' attention layer 18 times slower.
PACKAGES="
  g++ cmake make pkg-config
  qt6-base-dev qt6-svg-dev qt6-l10n-tools qt6-image-formats-plugins qt6-translations-l10n
  libopencv-dev libopenblas0-pthread libplist-dev libexiv2-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-torch python3-onnx python3-yaml
  xvfb xauth
  qt6-qpa-plugins python3-pyatspi at-spi2-core dbus-daemon xdotool
"
case "${1:-}" in
  package) PACKAGES="$PACKAGES dpkg-dev file help2man" ;;
  fuzz) PACKAGES="$PACKAGES clang libclang-rt-dev" ;;
esac

missing=""
for p in $PACKAGES; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done
[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" = 0 ]; then
  sh -c "$line"
elif command -v sudo >/dev/null 2>&1; then
  sudo sh -c "$line"
else
  echo "Missing packages and no root rights. Run as root:" >&2
  echo "  $line" >&2
  exit 1
fi
