#!/usr/bin/env bash
# Regenerates every sound effect and music file of the game into assets/sounds/, from the sources in
# tools/audio/ (see tools/audio/README.md). Needs python3, fluidsynth with the General MIDI soundfont,
# sox, lame and the SDL2_mixer development files: tools/setup.sh --content installs them.
# Set AUDIO_WORK to keep the intermediate files (MIDI, renderings, WAVs) in a folder of your choice.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
for tool in python3 fluidsynth sox lame gcc pkg-config; do
  command -v "$tool" >/dev/null || { echo "make_audio: $tool is missing (run tools/setup.sh --content)" >&2; exit 1; }
done
[ -f /usr/share/sounds/sf2/FluidR3_GM.sf2 ] || { echo "make_audio: the FluidR3 GM soundfont is missing" >&2; exit 1; }

work="${AUDIO_WORK:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

# The checker decodes each MP3 exactly as the game loads it, through SDL_mixer.
gcc -O2 "$root/tools/audio/mixdecode.c" -o "$work/mixdecode" $(pkg-config --cflags --libs sdl2 SDL2_mixer)

mkdir -p "$root/assets/sounds"
rm -f "$root"/assets/sounds/*.mp3
cd "$root/tools/audio"
export PYTHONDONTWRITEBYTECODE=1
python3 build.py "$work" "$root/assets/sounds" "$work/mixdecode"
