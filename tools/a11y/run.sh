#!/bin/sh
# Starts the program on a virtual display with the accessibility bus on and drives it by the
# accessible names a screen reader reads (drive-by-names.py), screenshotting every step.
#   sh tools/a11y/run.sh [BUILD_DIR] [SHOTS_DIR]
# Needs Debian's xvfb, dbus-daemon, at-spi2-core, python3-pyatspi and xdotool (scripts/ensure-deps.sh
# installs them); screenshots need imagemagick. Part of the test suite.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shots=${2:-$root/build/a11y-shots}
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Pictures" "$home/models"
cp "$root/resources/samples/coffee.jpg" "$home/Pictures/"
cat > "$home/defaults.ini" <<INI
[General]
LibraryFolder=$home/Pictures
DontShowItAgain=true
HasShowedUpdate20=true
HasShowedSmartMarkUpdate=true
INI

export VELLUMO_HOME="$home" VELLUMO_MODEL_DIR="$home/models"
# Under AddressSanitizer (make test-sanitizers), Debian's libxkbcommon-x11 hands strndup a keymap
# name that is not NUL-terminated within its length, which strict string checks report at the
# program's first connection to the X server; the program's own strings stay checked elsewhere.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb
export APP="$build/src/vellumo" SHOTS="$shots" DRIVER="$root/tools/a11y/drive-by-names.py"

xvfb-run -a -s "-screen 0 1400x950x24" dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  bus=$!
  sleep 1
  "$APP" >"$SHOTS/app.log" 2>&1 &
  app=$!
  rc=0
  /usr/bin/python3 "$DRIVER" "$SHOTS" || rc=$?
  kill $app 2>/dev/null || true
  kill $bus 2>/dev/null || true
  exit $rc'
