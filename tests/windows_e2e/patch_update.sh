#!/usr/bin/env bash
# tarnwick-patch.exe update against a static server on loopback: a fresh folder receives the
# published files, an outdated file is replaced, names outside ASCII and backslash paths work.
#   patch_update.sh WINE_RUN PREFIX tarnwick-patch.exe
set -euo pipefail
wine_run=$1 prefix=$2 tool=$3
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

srv=$work/srv/patch
mkdir -p "$srv/files/core/data" "$srv/files/base" "$srv/files/core/música"
printf 'core text\r\n' >"$srv/files/core/data/readme.txt"
head -c 300000 /dev/urandom >"$srv/files/base/data.grf"
printf 'tema' >"$srv/files/core/música/tema.mp3"
entry() { # group-relative path, file
  printf '{"path": "%s", "size": %d, "sha256": "%s"}' "$1" "$(stat -c %s "$2")" \
    "$(sha256sum "$2" | cut -d' ' -f1)"
}
cat >"$srv/manifest.json" <<JSON
{"version": "1.0", "languages": [{"id": "es-cl", "label": "Español chileno"}],
 "groups": {
   "base": [$(entry data.grf "$srv/files/base/data.grf")],
   "core": [$(entry data/readme.txt "$srv/files/core/data/readme.txt"),
            $(entry música/tema.mp3 "$srv/files/core/música/tema.mp3")]}}
JSON

# A static server on a free port of 127.0.0.1 (Python's, which sends Content-Length).
python3 - "$work/srv" "$work/port" 2>"$work/server.log" <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
open(sys.argv[2], "w").write(str(server.server_address[1]))
server.serve_forever()
PY
server=$!
for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.1; done
port=$(cat "$work/port")

game="$work/Año juego"
mkdir -p "$game/data"
printf 'outdated' >"$game/data/readme.txt"
windows_dir="Z:${game//\//\\}"

"$wine_run" "$prefix" "$tool" update --dir "$windows_dir" \
  --patch-url "http://127.0.0.1:$port/patch" >"$work/out" 2>"$work/err" || {
  echo "update failed:"; cat "$work/err"; exit 1; }

cmp "$srv/files/core/data/readme.txt" "$game/data/readme.txt"
cmp "$srv/files/base/data.grf" "$game/data.grf"
cmp "$srv/files/core/música/tema.mp3" "$game/música/tema.mp3"
[[ -f $game/launcher/state.json ]] || { echo "no state file"; exit 1; }
if find "$game" -name '*.part' | grep -q .; then echo "partial files left"; exit 1; fi
echo "ok"
