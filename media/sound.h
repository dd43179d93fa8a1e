// SPDX-License-Identifier: GPL-2.0-or-later
// Sound: five effects, converted once, mixed by SDL's audio thread.
#pragma once
#include <SDL/SDL.h>

enum SoundEffect {
  EFFECT_FALL = 0,
  EFFECT_DIG = 1,
  EFFECT_POP = 2,
  EFFECT_VICTORY = 3,
  EFFECT_DEATH = 4,
};
constexpr int EFFECT_COUNT = 5;
extern bool sound_enabled;   // false: every effect call does nothing

int sound_init();                   // 0 when open, 1 otherwise
void sound_close();
int play_effect(int effect);
void stop_effect(int effect);
void stop_all_effects();
// The wait after the victory and death effects, polled once a frame: at
// least 100 ms since started_ms and nothing playing (at once with sound off),
// and never more than 5 s.
bool effects_done(Uint32 started_ms);

void sound_play(int effect);
void sound_stop(int effect);
void sound_stop_all();
void sound_wait();
void mix_channels(void* userdata, Uint8* stream, int length);
bool effect_playing(int effect);
