#!/bin/sh
# Usage: wine.sh <prefix> --start | --stop | <program.exe> [argument...]
# Runs 64-bit Windows programs in a Wine prefix of their own. With the debugger disabled, a crash
# ends the program at once.
export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
wine=/usr/lib/wine
shift

case $1 in
  --start)
    # Wine's services would keep the pipes of the first test open, and CTest waiting for them.
    mkdir -p "$WINEPREFIX"
    exec </dev/null >"$WINEPREFIX/server.log" 2>&1
    # Should --stop never come, the server leaves after this many idle seconds.
    $wine/wineserver64 -p60
    exec $wine/wine64 wineboot
    ;;
  --stop) $wine/wineserver64 -k || true ;;
  *) exec $wine/wine64 "$@" ;;
esac
