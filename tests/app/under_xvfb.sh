#!/usr/bin/env bash
# Runs a test program on a private Xvfb display with Qt's xcb platform. Exits 77 (skipped)
# when no display server can be started here, so that a machine without one does not fail
# the window's own tests.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
xvfb-run -a -s "-screen 0 1280x900x24" env QT_QPA_PLATFORM=xcb "$@" 2> >(tee "$log" >&2)
status=$?
wait
if [ "$status" -ne 0 ] && grep -q -e "Xvfb failed to start" -e "could not connect to display" "$log"; then
  echo "under_xvfb: no display server could be started; skipped" >&2
  exit 77
fi
exit "$status"
