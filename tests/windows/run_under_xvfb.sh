#!/bin/sh
# Runs a window test under a real X server (Xvfb) on Qt's xcb platform.
# Exits with 77, which ctest counts as skipped, when xvfb-run is missing.
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed: skipped"
    exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$@"
