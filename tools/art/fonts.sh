#!/bin/sh
# Copies the game's eight fonts from their Debian packages into assets/fonts/,
# each under its own file name with its licence beside it, and writes fonts.json
# (the file for each font slot, in slot order, and the fallback fonts that draw
# what the slot fonts lack: Greek and Cyrillic, Hebrew, Arabic, Chinese, Japanese
# and Korean, emoji in colour).
#
# Needs: fonts-kristi fonts-open-sans fonts-lato fonts-sil-andika
#        fonts-league-spartan fonts-jetbrains-mono fonts-texgyre fonts-quattrocento
#        fonts-noto-core fonts-noto-color-emoji fonts-droid-fallback
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT="$ROOT/assets/fonts"
mkdir -p "$OUT"

# slot | package | font file | family (licence file name)
FONTS='1|fonts-kristi|/usr/share/fonts/truetype/kristi/Kristi.ttf|Kristi
2|fonts-open-sans|/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf|OpenSans
3|fonts-lato|/usr/share/fonts/truetype/lato/Lato-BlackItalic.ttf|Lato
4|fonts-sil-andika|/usr/share/fonts/truetype/andika/Andika-Regular.ttf|Andika
5|fonts-league-spartan|/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Black.otf|LeagueSpartan
6|fonts-jetbrains-mono|/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Italic.ttf|JetBrainsMono
7|fonts-texgyre|/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrechorus-mediumitalic.otf|TeXGyreChorus
8|fonts-quattrocento|/usr/share/fonts/opentype/quattrocento/Quattrocento-Regular.otf|Quattrocento
-|fonts-noto-core|/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf|NotoSans
-|fonts-noto-core|/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf|NotoSansHebrew
-|fonts-noto-core|/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf|NotoSansArabic
-|fonts-droid-fallback|/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf|DroidSansFallback
-|fonts-noto-color-emoji|/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf|NotoColorEmoji'

echo "$FONTS" | while IFS='|' read -r slot pkg file family; do
  if [ ! -f "$file" ]; then
    echo "missing $file: apt-get install $pkg" >&2
    exit 1
  fi
  cp "$file" "$OUT/"
  lic="$OUT/LICENSE-$family.txt"
  {
    echo "$(basename "$file") comes from the Debian package $pkg."
    echo "Its copyright and licence, as that package states them:"
    echo
    cat "/usr/share/doc/$pkg/copyright"
    case "$pkg" in
      fonts-open-sans|fonts-jetbrains-mono|fonts-droid-fallback|fonts-noto-color-emoji)
        echo
        echo "----- Full text of the Apache License 2.0 -----"
        cat /usr/share/common-licenses/Apache-2.0 ;;
      fonts-texgyre)
        echo
        echo "----- README of TeX Gyre Chorus -----"
        cat /usr/share/doc/fonts-texgyre/README-TeX-Gyre-Chorus.txt ;;
    esac
  } > "$lic"
done

# fonts.json: slot 1 first
python3 - "$OUT" <<'EOF'
import json, sys, os
out = sys.argv[1]
slots = ["Kristi.ttf", "OpenSans-Semibold.ttf", "Lato-BlackItalic.ttf", "Andika-Regular.ttf",
         "LeagueSpartan-Black.otf", "JetBrainsMono-Italic.ttf", "texgyrechorus-mediumitalic.otf",
         "Quattrocento-Regular.otf"]
# Tried in this order for a character that the slot's font lacks. The Chinese, Japanese and Korean font is
# Droid Sans Fallback (4 MB) rather than Noto Sans CJK, which comes only as a 19 MB collection.
fallbacks = ["NotoSans-Regular.ttf", "NotoSansHebrew-Regular.ttf", "NotoSansArabic-Regular.ttf",
             "DroidSansFallbackFull.ttf", "NotoColorEmoji.ttf"]
for s in slots + fallbacks:
    assert os.path.isfile(os.path.join(out, s)), s
with open(os.path.join(out, "fonts.json"), "w") as f:
    json.dump({"slots": slots, "fallbacks": fallbacks}, f, indent=2)
    f.write("\n")
EOF
echo "fonts written to $OUT"
