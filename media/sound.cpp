// Sound: five effects, converted once, mixed by SDL's audio thread. (placeholder until written)
#include "media/sound.h"
#include <cstdlib>

int sound_init() { return 0; }
void sound_close() {}
int play_effect(int effect) { return 0; }
void stop_effect(int effect) {}
void stop_all_effects() {}
void wait_effects() {}
void sound_play(int effect) {}
void sound_stop(int effect) {}
void sound_stop_all() {}
void sound_wait() {}
void mix_channels(void* userdata, Uint8* stream, int length) {}
bool effect_playing(int effect) { return false; }
