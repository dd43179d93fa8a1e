// SPDX-License-Identifier: GPL-2.0-or-later
// Sound: five effects, converted once, mixed by SDL's audio thread.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>

enum SoundEffect {
  EFFECT_FALL = 0,
  EFFECT_DIG = 1,
  EFFECT_POP = 2,
  EFFECT_VICTORY = 3,
  EFFECT_DEATH = 4,
};
constexpr int EFFECT_COUNT = 5;
extern bool sound_enabled;   // false: every effect call does nothing

// What came of opening the sound; on a failure the message is on standard
// error and the game plays silently.
enum class SoundStatus : uint8_t {
  OPEN,
  NO_DEVICE,           // the audio device cannot be opened
  EFFECT_MISSING,      // an effect's file is on none of the paths
  EFFECT_UNREADABLE,   // an effect's file is no regular file or no WAV
  NO_MEMORY,           // no room for an effect converted
};
// The result in words ("an effect's file was not found").
const char* sound_status_text(SoundStatus status);
SoundStatus sound_init();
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
