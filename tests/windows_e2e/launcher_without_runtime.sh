#!/usr/bin/env bash
# tarnwick-launcher.exe under Wine, where no browser runtime exists: it renames the legacy game
# executable, loads the state and applies the one-time zoom default, then reports the missing
# runtime on standard error and exits with status 1 without opening a window.
#   launcher_without_runtime.sh WINE_RUN PREFIX tarnwick-launcher.exe
set -euo pipefail
wine_run=$1 prefix=$2 launcher=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

game=$work/game
mkdir -p "$game"
printf 'MZ' >"$game/tarnwick.exe"
mkdir -p "$game/launcher" "$game/savedata"
printf '{"lang": "en"}' >"$game/launcher/state.json"
printf 'CmdOnOffList["/zoom"] = 0\r\n' >"$game/savedata/OptionInfo.lua"
status=0
VELD_CLIENT_DIR="Z:${game//\//\\}" "$wine_run" "$prefix" "$launcher" >"$work/out" 2>"$work/err" ||
  status=$?

fail() { echo "$1"; echo "--- stderr:"; cat "$work/err"; exit 1; }
[[ $status -eq 1 ]] || fail "exit status $status, expected 1"
tr -d '\r' <"$work/err" | grep -qx 'WebView2 runtime not available' || fail "message missing"
[[ -f $game/Quillmoor.exe && ! -e $game/tarnwick.exe ]] || fail "legacy executable not renamed"
grep -q 'CmdOnOffList\["/zoom"\] = 1' "$game/savedata/OptionInfo.lua" || fail "zoom default not applied"
# The state was read before it was saved again: the stored language survives.
grep -q '"lang": *"en"' "$game/launcher/state.json" || fail "state not loaded"
grep -q '"zoomDefault": *true' "$game/launcher/state.json" || fail "zoom default not remembered"
echo "ok"
