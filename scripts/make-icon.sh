#!/usr/bin/env bash
# Draws the launcher's icon (src/app/launcher.ico) from the logo art: the wordmark's Q on a dusk
# tile, as 16, 24, 32, 48, 64, 128 and 256 pixel pictures with 32-bit colour. Re-run after the
# logo changes. Needs: apt-get install -y imagemagick
set -euo pipefail
cd "$(dirname "$0")/.."

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The Q: the wordmark's first letter with its outline, cut out and trimmed to its pixels.
convert page/assets/logo.png -crop 180x200+0+0 +repage -fuzz 20% -trim +repage "$tmp/q.png"
# The tile: night violet to dusk rose, rounded, the letter centred on it.
convert -size 256x256 gradient:'#2c1b54-#8a3f6e' \
  \( -size 256x256 xc:none -fill white -draw 'roundrectangle 0,0 255,255 44,44' \) \
  -compose CopyOpacity -composite \
  \( "$tmp/q.png" -resize 200x200 \) -gravity center -compose Over -composite \
  "$tmp/tile.png"
convert "$tmp/tile.png" -define icon:auto-resize=256,128,64,48,32,24,16 -depth 8 \
  src/app/launcher.ico
