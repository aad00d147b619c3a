#!/usr/bin/env bash
# Draws tarvo-icon.png, the 256×256 icon of the window and the tray: a rounded navy
# square holding a white "T" whose stem is a traffic light (red, yellow, green).
# Needs ImageMagick; the PNG is committed, so builds do not run this.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 256x256 xc:none \
  \( -size 256x256 gradient:'#2f4a7a-#14213d' \) \
  \( -size 256x256 xc:none -fill white -draw 'roundrectangle 8,8 247,247 56,56' \) \
  -compose over -delete 0 -compose DstIn -composite \
  -fill white -draw 'roundrectangle 46,44 210,86 18,18' \
  -fill white -draw 'roundrectangle 98,70 158,226 24,24' \
  -fill '#14213d' -draw 'roundrectangle 106,96 150,218 18,18' \
  -fill '#e5484d' -draw 'circle 128,118 128,103' \
  -fill '#f5c04a' -draw 'circle 128,157 128,142' \
  -fill '#30a46c' -draw 'circle 128,196 128,181' \
  -define png:color-type=6 -depth 8 -strip tarvo-icon.png
