#!/bin/sh
# The batch command's rules as a help2man include section: the start of VELLUMO_CLI batch --help
# up to its option table, the usage line a paragraph of its own, a blank line a paragraph break.
set -eu
printf '[batch command]\n'
"$1" batch --help | sed -n -e '/^Options:/q' -e "s/^\\([.']\\)/\\\\\\&\\1/" -e 's/^$/.PP/' -e p -e '1s/.*/.PP/p'
