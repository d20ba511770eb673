// Decodes a sound file as the game loads it (SDL_mixer, Mix_LoadWAV) and writes the samples as raw
// signed 16-bit stereo at 44.1 kHz; prints the number of frames. Used by the audio build to check its MP3s.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <stdio.h>
int main(int argc, char** argv) {
  if (argc < 3) { fprintf(stderr, "usage: mixdecode in.mp3 out.raw\n"); return 2; }
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_AUDIO) != 0) { fprintf(stderr, "%s\n", SDL_GetError()); return 1; }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) { fprintf(stderr, "%s\n", Mix_GetError()); return 1; }
  Mix_Init(MIX_INIT_MP3);
  Mix_Chunk* c = Mix_LoadWAV(argv[1]);
  if (!c) { fprintf(stderr, "%s\n", Mix_GetError()); return 1; }
  FILE* f = fopen(argv[2], "wb");
  fwrite(c->abuf, 1, c->alen, f);
  fclose(f);
  printf("%u\n", c->alen / 4);
  Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_Quit();
  return 0;
}
