#!/bin/sh
# The batch command's --help as a help2man include section: VELLUMO_CLI batch --help, with the
# usage line a paragraph of its own and the rest reflowed.
set -eu
printf '[batch command]\n'
"$1" batch --help | sed -e 's/^ *//' -e '1a .PP'
