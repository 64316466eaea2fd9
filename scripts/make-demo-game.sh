#!/usr/bin/env bash
# make-demo-game.sh SITE SITE_URL: writes a small demo game into the folder SITE, laid out as
# the web site and patch server that `tarnwick-patch serve SITE` serves at SITE_URL: a few
# base archives, core files, a seed file, the language packs "es-cl" and "en", three news
# items, the manifest, and the banner page at /launcher/fondo.
set -euo pipefail
site=$1
url=${2%/}
rm -rf "$site"
files="$site/patch/files"

entries=()
add() {  # add GROUP PATH: records the file already written at $files/GROUP/PATH
  local group=$1 path=$2 file="$files/$1/$2"
  local size sha
  size=$(stat -c %s "$file")
  sha=$(sha256sum "$file" | cut -d' ' -f1)
  entries+=("$group|{\"path\":\"$path\",\"size\":$size,\"sha256\":\"$sha\"}")
}
write() {  # write GROUP PATH TEXT
  mkdir -p "$(dirname "$files/$1/$2")"
  printf '%s\n' "$3" >"$files/$1/$2"
  add "$1" "$2"
}

for n in 1 2 3; do
  mkdir -p "$files/base/data"
  head -c $((n * 3 * 1024 * 1024)) /dev/urandom >"$files/base/data/archivo$n.grf"
  add base "data/archivo$n.grf"
done
write core Quillmoor.exe "MZ: the demo game's stand-in executable"
write core data/clientinfo.xml "<clientinfo><servicetype>demo</servicetype></clientinfo>"
write core System/itemInfo.lua "tbl = {}"
write seed savedata/OptionInfo.lua "OptionInfo = { [\"BGM\"] = 1 }"
write lang/es-cl data/msgstringtable.txt "Hola, aventurero"
write lang/es-cl System/idnum2itemdisplaynametable.txt "501#Poción roja#"
write lang/en data/msgstringtable.txt "Hello, adventurer"
write lang/en System/idnum2itemdisplaynametable.txt "501#Red Potion#"

group_json() {  # the JSON list of one group's entries
  local group=$1 first=1 e
  printf '['
  for e in "${entries[@]}"; do
    [[ ${e%%|*} == "$group" ]] || continue
    ((first)) || printf ','
    first=0
    printf '%s' "${e#*|}"
  done
  printf ']'
}

cat >"$site/patch/manifest.json" <<JSON
{
  "version": "demo-1",
  "launcher": {"version": "", "path": "", "sha256": ""},
  "languages": [{"id": "es-cl", "label": "Español chileno"}, {"id": "en", "label": "English"}],
  "groups": {
    "base": $(group_json base),
    "core": $(group_json core),
    "seed": $(group_json seed),
    "lang/es-cl": $(group_json lang/es-cl),
    "lang/en": $(group_json lang/en)
  },
  "news": [
    {"title": "¡Servidor de demostración abierto!", "date": "10 oct", "url": "$url/noticias/1"},
    {"title": "Evento de cosecha bajo la luna llena", "date": "08 oct", "url": "$url/noticias/2"},
    {"title": "Mantenimiento semanal terminado", "date": "03 oct", "url": ""}
  ],
  "removed": []
}
JSON

mkdir -p "$site/launcher/fondo"
cat >"$site/launcher/fondo/index.html" <<'HTML'
<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%;overflow:hidden;background:transparent}
.glow{position:absolute;inset:0;background:radial-gradient(circle at 75% 40%,#ffb35c33,transparent 45%);
animation:pulse 6s ease-in-out infinite alternate}
@keyframes pulse{from{opacity:.4}to{opacity:1}}
</style></head><body><div class="glow"></div></body></html>
HTML
