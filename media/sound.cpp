// SPDX-License-Identifier: GPL-2.0-or-later
// Sound: five effects, converted once, mixed by SDL's audio thread.
#include "media/sound.h"

#include "base/log.h"
#include "base/paths.h"
#include "base/safe_files.h"

#include <sys/stat.h>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool sound_enabled = true;

constexpr int OUTPUT_RATE = 11025;
constexpr int OUTPUT_SAMPLES = 512;
constexpr int WAIT_STEP_MS = 100;
constexpr int EFFECT_WAIT_MAX_MS = 5000;

static const char* const effect_files[EFFECT_COUNT] = {
    "fall.wav", "dig.wav", "pop.wav", "victory.wav", "death.wav",
};
static_assert(EFFECT_COUNT == 5, "one file per effect");

// Channel i only ever plays effect i. Playing while position != length.
struct Channel {
  const Uint8* data;
  Uint32 position;
  Uint32 length;
};

static SDL_AudioCVT converted[EFFECT_COUNT];
static Channel channels[EFFECT_COUNT];
static bool audio_open;

static SoundStatus fail_closed(SoundStatus why) {
  SDL_CloseAudio();
  audio_open = false;
  return why;
}

const char* sound_status_text(SoundStatus status) {
  switch (status) {
    case SoundStatus::OPEN: return "the sound is open";
    case SoundStatus::NO_DEVICE: return "the audio device cannot be opened";
    case SoundStatus::EFFECT_MISSING: return "an effect's file was not found";
    case SoundStatus::EFFECT_UNREADABLE: return "an effect's file cannot be read as a sound";
    case SoundStatus::NO_MEMORY: return "there is no memory for an effect";
  }
  return "unknown";
}

// Loads effect i from path and converts it to the output format; the
// message printed when it fails.
static SoundStatus load_effect(int i, const char* path) {
  SDL_AudioSpec file_format;
  Uint8* wav_data = nullptr;
  Uint32 wav_length = 0;
  // Regular files only: a FIFO by that name would hold up the start.
  FILE* f = fopen_regular(path);
  SDL_RWops* source = f ? SDL_RWFromFP(f, SDL_TRUE) : nullptr;
  if (!source) {
    if (f) fclose(f);
    fprintf(stderr, "Couldn't load %s: not a readable regular file\n", path);
    return SoundStatus::EFFECT_UNREADABLE;
  }
  if (!SDL_LoadWAV_RW(source, 1, &file_format, &wav_data, &wav_length)) {
    fprintf(stderr, "Couldn't load %s: %s\n", path, SDL_GetError());
    return SoundStatus::EFFECT_UNREADABLE;
  }
  SDL_AudioCVT& cvt = converted[i];
  SDL_BuildAudioCVT(&cvt, file_format.format, file_format.channels, int(file_format.freq), AUDIO_U8, 1,
                    OUTPUT_RATE);
  // The record's len is an int: a sound too long for it counts as no memory.
  uint64_t size = uint64_t(wav_length) * uint64_t(cvt.len_mult > 0 ? cvt.len_mult : 1);
  Uint8* buffer = size <= uint64_t(INT_MAX) ? static_cast<Uint8*>(malloc(size ? size : 1)) : nullptr;
  if (!buffer) {
    SDL_FreeWAV(wav_data);
    SDL_OutOfMemory();
    fprintf(stderr, "Couldn't load %s: %s\n", path, SDL_GetError());
    return SoundStatus::NO_MEMORY;
  }
  memcpy(buffer, wav_data, wav_length);
  cvt.buf = buffer;
  cvt.len = int(wav_length);
  SDL_ConvertAudio(&cvt);
  SDL_FreeWAV(wav_data);
  return SoundStatus::OPEN;
}

SoundStatus sound_init() {
  if (audio_open) return SoundStatus::OPEN;
  // Every channel idle before the callback can run (it starts paused).
  for (Channel& c : channels) c = Channel{nullptr, 0, 0};
  SDL_AudioSpec wanted;
  memset(&wanted, 0, sizeof wanted);
  wanted.freq = OUTPUT_RATE;
  wanted.format = AUDIO_U8;
  wanted.channels = 1;
  wanted.samples = OUTPUT_SAMPLES;
  wanted.callback = mix_channels;
  wanted.userdata = nullptr;
  if (SDL_OpenAudio(&wanted, nullptr) < 0) {
    // SDL may give no reason (no sound device at all): say so plainly.
    const char* why = SDL_GetError();
    fprintf(stderr, "Unable to open audio: %s; the game plays silently\n",
            why && why[0] ? why : "no sound device was found");
    return SoundStatus::NO_DEVICE;
  }
  for (int i = 0; i < EFFECT_COUNT; i++) {
    char path[PATH_SIZE] = "";
    char tried[PATH_SIZE] = "";
    bool found = false;
    struct stat st;
    for (int k = 0; build_path(path, sizeof path, effect_files[i], k); k++) {
      snprintf(tried, sizeof tried, "%s", path);
      if (stat(path, &st) == 0) {
        found = true;
        break;
      }
    }
    if (!found) {
      fprintf(stderr, "Paths exhausted for file %s\n", tried);
      return fail_closed(SoundStatus::EFFECT_MISSING);
    }
    // A second start (tests) replaces what the first one loaded; no
    // channel points into it while the device is closed or paused.
    free(converted[i].buf);
    converted[i].buf = nullptr;
    const SoundStatus loaded = load_effect(i, path);
    if (loaded != SoundStatus::OPEN) return fail_closed(loaded);
  }
  audio_open = true;
  SDL_PauseAudio(0);
  return SoundStatus::OPEN;
}

void sound_close() {
  if (!audio_open) return;
  sound_wait();
  SDL_CloseAudio();
  audio_open = false;
}

void sound_stop(int effect) {
  if (effect < 0 || effect >= EFFECT_COUNT) return;
  SDL_LockAudio();
  channels[effect].length = 0;
  channels[effect].position = 0;
  SDL_UnlockAudio();
}

void sound_play(int effect) {
  if (!audio_open || effect < 0 || effect >= EFFECT_COUNT) return;
  if (effect_playing(effect)) sound_stop(effect);
  SDL_LockAudio();
  channels[effect].data = converted[effect].buf;
  channels[effect].length = Uint32(converted[effect].len_cvt > 0 ? converted[effect].len_cvt : 0);
  channels[effect].position = 0;
  SDL_UnlockAudio();
}

void sound_stop_all() {
  for (int i = 0; i < EFFECT_COUNT; i++) sound_stop(i);
}

static bool any_playing() {
  for (int i = 0; i < EFFECT_COUNT; i++)
    if (effect_playing(i)) return true;
  return false;
}

void sound_wait() {
  SDL_Delay(WAIT_STEP_MS);
  while (any_playing()) SDL_Delay(WAIT_STEP_MS);
}

void mix_channels(void* userdata, Uint8* stream, int length) {
  (void)userdata;
  for (Channel& c : channels) {
    Uint32 n = c.length - c.position;
    if (n > Uint32(length)) n = Uint32(length);
    if (n == 0) continue;
    SDL_MixAudio(stream, c.data + c.position, n, SDL_MIX_MAXVOLUME);
    c.position += n;
  }
}

bool effect_playing(int effect) {
  if (effect < 0 || effect >= EFFECT_COUNT) return false;
  volatile Channel& c = channels[effect];
  return c.position != c.length;
}

int play_effect(int effect) {
  if (sound_enabled) sound_play(effect);
  return effect;
}

void stop_effect(int effect) {
  if (sound_enabled) sound_stop(effect);
}

void stop_all_effects() {
  if (sound_enabled) sound_stop_all();
}

bool effects_done(Uint32 started_ms) {
  if (!sound_enabled) return true;
  Uint32 waited = SDL_GetTicks() - started_ms;
  // A device that stopped taking sound (a browser holding its audio back)
  // must not hold the game: no effect lasts that long.
  if (waited >= Uint32(EFFECT_WAIT_MAX_MS)) return true;
  return waited >= Uint32(WAIT_STEP_MS) && !any_playing();
}
