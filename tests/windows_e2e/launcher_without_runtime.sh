#!/usr/bin/env bash
# tarnwick-launcher.exe under Wine, where no browser runtime exists: it renames the legacy game
# executable and loads the state, then reports the missing runtime on standard error and exits
# with status 1 without opening a window.
#   launcher_without_runtime.sh WINE_RUN PREFIX tarnwick-launcher.exe
set -euo pipefail
wine_run=$1 prefix=$2 launcher=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

game=$work/game
mkdir -p "$game"
printf 'MZ' >"$game/tarnwick.exe"
status=0
VELD_CLIENT_DIR="Z:${game//\//\\}" "$wine_run" "$prefix" "$launcher" >"$work/out" 2>"$work/err" ||
  status=$?
WINEPREFIX=$prefix /usr/lib/wine/wineserver -w

fail() { echo "$1"; echo "--- stderr:"; cat "$work/err"; exit 1; }
[[ $status -eq 1 ]] || fail "exit status $status, expected 1"
grep -qx $'WebView2 runtime not available\r\?' "$work/err" || fail "message missing"
[[ -f $game/Quillmoor.exe && ! -e $game/tarnwick.exe ]] || fail "legacy executable not renamed"
echo "ok"
