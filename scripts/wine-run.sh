#!/usr/bin/env bash
# Runs a Windows executable under Wine with a private prefix, quietly and without a display:
#   wine-run.sh PREFIX program.exe [args...]
# The prefix is created on first use (10-20 s); later runs reuse it. The program's exit
# status is passed through.
set -euo pipefail
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Without a UTF-8 locale Wine cannot create files whose names are not ASCII.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

wine=/usr/lib/wine/wine64
if [[ ! -f $prefix/.initialised ]]; then
  mkdir -p "$(dirname "$prefix")"
  # Tests may start in parallel: one of them creates the prefix, the others wait for it.
  exec 9>"$prefix.lock"
  flock 9
  if [[ ! -f $prefix/.initialised ]]; then
    "$wine" wineboot --init >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    touch "$prefix/.initialised"
  fi
  flock -u 9
  exec 9>&-
fi
exec "$wine" "$@"
