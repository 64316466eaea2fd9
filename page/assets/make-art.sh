#!/usr/bin/env bash
# Draws the launcher's own artwork: the banner background (a moor at dusk, 1280 x 864 WebP),
# the QUILLMOOR wordmark (1124 x 247 PNG with transparency) and the application icon (a gold Q
# on a dusk tile, 256 x 256 PNG with transparency, scaled down for the smaller icon sizes). Everything is drawn from shapes and
# gradients, without random sources, so a re-run gives the same pictures.
# Needs: apt-get install -y imagemagick webp fonts-karla
set -euo pipefail
cd "$(dirname "$0")"

IM=/usr/bin/convert
[[ -x $IM ]] || IM=convert
FONT=/usr/share/fonts/truetype/karla/Karla-ExtraBold.otf
[[ -f $FONT ]] || FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

W=1280 H=864

# A ridge line as a closed polygon: a sum of sines around `base`, closed along the bottom edge.
ridge() { # base amp1 period1 phase1 amp2 period2 phase2
  awk -v W=$W -v H=$H -v b="$1" -v a1="$2" -v p1="$3" -v f1="$4" -v a2="$5" -v p2="$6" -v f2="$7" 'BEGIN {
    pi = 3.14159265358979
    s = "0," H
    for (x = 0; x <= W; x += 16) {
      y = b + a1 * sin(2 * pi * x / p1 + f1) + a2 * sin(2 * pi * x / p2 + f2)
      s = s " " x "," int(y)
    }
    printf "%s %d,%d", s, W, H
  }'
}

# Stars: a fixed pseudo-random sequence (linear congruential), denser and brighter up high.
stars() {
  local seed=20261 i x y r a
  for ((i = 0; i < 260; i++)); do
    seed=$(((seed * 1103515245 + 12345) % 2147483648)); x=$((seed % W))
    seed=$(((seed * 1103515245 + 12345) % 2147483648)); y=$((seed % 470))
    seed=$(((seed * 1103515245 + 12345) % 2147483648)); r=$((seed % 10))
    a=$((100 - y * 100 / 560))
    if ((r == 0)); then
      printf 'fill rgba(255,244,220,0.%02d) circle %d,%d %d,%d ' "$a" "$x" "$y" "$x" $((y + 2))
    else
      printf 'fill rgba(255,240,230,0.%02d) point %d,%d ' $((a * 8 / 10)) "$x" "$y"
    fi
  done
}

# Sky: night blue at the top, violet in the middle, a warm glow at the horizon.
$IM \( -size ${W}x300 gradient:'#0a0820-#2c1b54' \) \
    \( -size ${W}x160 gradient:'#2c1b54-#8a3f6e' \) \
    \( -size ${W}x404 gradient:'#8a3f6e-#f29a62' \) -append "$tmp/sky.png"

# Moon with its halo, low over the hills on the right.
$IM -size ${W}x${H} xc:none \
    -fill 'rgba(255,214,160,0.35)' -draw 'circle 1010,300 1010,400' -blur 0x45 \
    -fill 'rgba(255,236,200,0.55)' -draw 'circle 1010,300 1010,352' -blur 0x12 \
    -fill '#ffe9c4' -draw 'circle 1010,300 1010,338' \
    -fill 'rgba(226,180,140,0.45)' -draw 'circle 998,292 998,300' -draw 'circle 1024,314 1024,319' \
    "$tmp/moon.png"

# Long thin clouds lit from below.
$IM -size ${W}x${H} xc:none \
    -fill 'rgba(255,170,150,0.28)' -draw 'ellipse 360,330 300,10 0,360' -draw 'ellipse 820,372 360,9 0,360' \
    -fill 'rgba(120,70,140,0.45)' -draw 'ellipse 560,270 260,8 0,360' -draw 'ellipse 1150,250 200,7 0,360' \
    -blur 0x6 "$tmp/clouds.png"

# Hills from far to near, each darker; a watchtower with lit windows on the middle ridge.
far=$(ridge 430 18 620 0.4 9 170 1.3)
mid=$(ridge 470 26 820 2.1 8 210 0.2)
near=$(ridge 540 30 1000 4.0 10 260 2.5)
$IM -size ${W}x${H} xc:none \
    -fill '#5a3566' -draw "polygon $far" \
    -fill '#34204a' -draw "polygon $mid" \
    -draw 'rectangle 842,380 872,520' -draw 'polygon 836,382 857,344 878,382' \
    -draw 'rectangle 872,420 920,520' -draw 'polygon 868,422 896,396 924,422' \
    -draw 'rectangle 902,404 912,520' \
    -fill '#ffc776' -draw 'rectangle 853,398 859,408' -draw 'rectangle 892,434 898,442' \
    -fill '#120b22' -draw "polygon $near" \
    "$tmp/hills.png"

# Mist between the ridges.
$IM -size ${W}x${H} xc:none \
    -fill 'rgba(240,160,150,0.22)' -draw 'rectangle 0,452 1280,480' \
    -fill 'rgba(180,120,170,0.18)' -draw 'rectangle 0,505 1280,530' -blur 0x14 "$tmp/mist.png"

$IM "$tmp/sky.png" \
    \( -size ${W}x${H} xc:none -draw "$(stars)" \) -composite \
    "$tmp/moon.png" -composite "$tmp/clouds.png" -composite \
    "$tmp/hills.png" -composite "$tmp/mist.png" -composite \
    -fill '#0b0716' -colorize 0 \
    \( -size ${W}x${H} radial-gradient:'rgba(0,0,0,0)-rgba(8,4,20,0.55)' \) -composite \
    "$tmp/background.png"
cwebp -quiet -q 80 -m 6 "$tmp/background.png" -o background.webp

# Wordmark: gold gradient letters over a dark outline and a soft shadow, on transparency.
LW=1124 LH=247
text=(-font "$FONT" -pointsize 156 -kerning 12 -gravity center)
$IM -size ${LW}x${LH} xc:none "${text[@]}" -fill white -annotate +0-16 QUILLMOOR "$tmp/mask.png"
$IM -size ${LW}x${LH} xc:none "${text[@]}" -fill '#2a1608' -stroke '#2a1608' -strokewidth 18 \
    -annotate +0-16 QUILLMOOR "$tmp/outline.png"
$IM "$tmp/outline.png" -background none -shadow 70x8+0+6 -gravity center -extent ${LW}x${LH} \
    "$tmp/shadow.png"
$IM \( -size ${LW}x124 gradient:'#fff6d8-#ffd08a' \) \( -size ${LW}x123 gradient:'#ffb35c-#b9621f' \) \
    -append "$tmp/mask.png" -compose CopyOpacity -composite "$tmp/gold.png"
# A thin rule with a diamond under the name.
$IM -size ${LW}x${LH} xc:none -fill '#2a1608' -draw 'rectangle 190,205 934,213' \
    -draw 'polygon 562,193 580,209 562,225 544,209' \
    -fill '#ffb35c' -draw 'rectangle 194,208 930,210' -draw 'polygon 562,198 575,209 562,220 549,209' \
    "$tmp/rule.png"
$IM -size ${LW}x${LH} xc:none "$tmp/shadow.png" -composite "$tmp/outline.png" -composite \
    "$tmp/gold.png" -composite "$tmp/rule.png" -composite \
    -define png:exclude-chunks=date,time -strip PNG32:logo.png

# Icon: the wordmark's gold Q on a rounded dusk tile with a thin gold border.
IS=256
$IM -size ${IS}x${IS} xc:none -fill '#1b1233' -stroke '#ffb35c' -strokewidth 6 \
    -draw 'roundrectangle 8,8 247,247 44,44' "$tmp/tile.png"
$IM \( -size ${IS}x${IS} radial-gradient:'rgba(242,154,98,0.55)-rgba(0,0,0,0)' \) \
    "$tmp/tile.png" -compose DstIn -composite "$tmp/glow.png"
$IM -size ${IS}x${IS} xc:none -font "$FONT" -pointsize 210 -gravity center -fill white \
    -annotate +0-6 Q "$tmp/qmask.png"
$IM -size ${IS}x${IS} xc:none -font "$FONT" -pointsize 210 -gravity center -fill '#2a1608' \
    -stroke '#2a1608' -strokewidth 14 -annotate +0-6 Q "$tmp/qoutline.png"
$IM \( -size ${IS}x128 gradient:'#fff6d8-#ffd08a' \) \( -size ${IS}x128 gradient:'#ffb35c-#b9621f' \) \
    -append "$tmp/qmask.png" -compose CopyOpacity -composite "$tmp/qgold.png"
$IM "$tmp/tile.png" "$tmp/glow.png" -composite "$tmp/qoutline.png" -composite \
    "$tmp/qgold.png" -composite -define png:exclude-chunks=date,time -strip PNG32:icon.png

# The Windows executable's icon group carries the same picture at every size the shell asks for.
$IM icon.png -define icon:auto-resize=256,128,64,48,32,24,16 -depth 8 ../../src/app/launcher.ico

ls -l background.webp logo.png icon.png ../../src/app/launcher.ico
