#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own (the layers of DESIGN.md, "Layers").
# Usage: check_layers.sh [SOURCE_DIR]
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2

# The folders each layer may include from, besides its own.
allowed() {
  case "$1" in
    engine) echo "engine" ;;
    platform) echo "platform engine" ;;
    app) echo "app platform engine" ;;
    play|screens|online|engage|tools) echo "play screens online engage tools app platform engine" ;;
    server) echo "server" ;;
    *) echo "*" ;;
  esac
}

faults=0
for file in $(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h'); do
  layer=${file%%/*}
  [ "$layer" = "$file" ] && continue  # main.cpp: the top
  ok=$(allowed "$layer")
  [ "$ok" = "*" ] && continue
  while IFS=: read -r line target; do
    folder=${target%%/*}
    [ "$folder" = "$target" ] && continue  # a header beside it
    case " $ok " in *" $folder "*) continue ;; esac
    # The server shares the wire encodings with the game and nothing else.
    [ "$layer" = server ] && [ "$target" = online/wire.h ] && continue
    echo "$file:$line: includes $target, from a layer above $layer"
    faults=$((faults + 1))
  done < <(grep -n '^#include "' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)".*/\1:\2/')
done
if [ "$faults" -gt 0 ]; then
  echo "$faults includes from a higher layer"
  exit 1
fi
echo "layers: every include points down"
