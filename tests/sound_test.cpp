// SPDX-License-Identifier: GPL-2.0-or-later
// Sound: effects found on the search path, converted once to 11025 Hz
// unsigned 8-bit mono, and mixed by the callback.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/sound.h"
#include "shell/startup.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

namespace {

// Exercises the sound code by writing small WAV files into a scratch directory, loading them
// through sound_init and checking the exact bytes that the mixer produces. The standard files each
// hold one constant level, so a mixed sample's distance from 128 shows which effects went into it.
// Tests that look at samples open the device first, then call hold_mixer so that SDL's thread no
// longer advances the effects, and only then start effects and draw samples with mix. The failure
// tests compare the returned status and the captured stderr text instead.
void put16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// A WAV file of `frames` frames, every sample holding `sample` (16-bit
// signed, or 8-bit unsigned when bits is 8).
std::string wav(int rate, int bits, int channels, int frames, int sample) {
  std::string data;
  for (int i = 0; i < frames * channels; i++) {
    if (bits == 8)
      data += char(sample);
    else
      put16(data, unsigned(sample) & 0xFFFF);
  }
  std::string s = "RIFF";
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 8 + 16 of the format chunk
  // and 8 of the data chunk's header make 36, then the samples.
  put32(s, uint32_t(36 + data.size()));
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);   // PCM
  put16(s, unsigned(channels));
  put32(s, uint32_t(rate));
  // Bytes per second, then bytes per frame: 22050 Hz 16-bit stereo gives 88200 and 4.
  put32(s, uint32_t(rate * channels * bits / 8));
  put16(s, unsigned(channels * bits / 8));
  put16(s, unsigned(bits));
  s += "data";
  put32(s, uint32_t(data.size()));
  return s + data;
}

// Output levels, as offsets from the silence at 128, of the standard set.
constexpr int FALL_LEVEL = 64, DIG_LEVEL = 10, POP_LEVEL = 20, VICTORY_LEVEL = 30, DEATH_LEVEL = 5;
// Lengths count output samples at 11025 Hz, so a 22050 Hz source needs twice as many frames.
constexpr int FALL_LENGTH = 500, DIG_LENGTH = 300, SHORT_LENGTH = 100;

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 keeps a driver already chosen in the environment; the dummy one is just the
    // default.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    burk_test::enter_temp_dir("sound");
    mkdir("data", 0755);
    mkdir("burk", 0755);
    // 22050 Hz 16-bit stereo, +16384: 1000 frames become 500 samples of 192.
    write("data/fall.wav", wav(22050, 16, 2, 2 * FALL_LENGTH, 16384));
    write("data/dig.wav", wav(11025, 8, 1, DIG_LENGTH, 128 + DIG_LEVEL));
    write("data/pop.wav", wav(11025, 8, 1, SHORT_LENGTH, 128 + POP_LEVEL));
    write("data/victory.wav", wav(11025, 8, 1, SHORT_LENGTH, 128 + VICTORY_LEVEL));
    write("data/death.wav", wav(11025, 8, 1, SHORT_LENGTH, 128 + DEATH_LEVEL));
    // A global that some tests switch off, so it is set again before each test.
    sound_enabled = true;
  }

  void TearDown() override {
    // Effects are stopped before the pause left by hold_mixer is lifted, so the resumed callback
    // has nothing left to play.
    sound_stop_all();
    SDL_PauseAudio(0);
    sound_close();
    burk_test::leave_temp_dir();
  }

  // A failed ASSERT returns from this helper alone; the calling test is marked as failed but runs
  // on.
  static void write(const char* path, const std::string& bytes) {
    ASSERT_TRUE(burk_test::write_file(path, bytes)) << path;
  }

  // Stops SDL's audio thread from mixing so the test can call the callback
  // itself; the lock makes sure no callback is still running.
  static void hold_mixer() {
    SDL_PauseAudio(1);
    SDL_LockAudio();
    SDL_UnlockAudio();
  }

  // Starts from silence because the callback adds to what the buffer holds. Each call also moves
  // the playing effects on by length samples, so successive calls continue where the last one
  // ended.
  static std::vector<int> mix(int length) {
    std::vector<Uint8> out(size_t(length), 128);
    mix_channels(nullptr, out.data(), length);
    return std::vector<int>(out.begin(), out.end());
  }

  static SoundStatus init_quietly(std::string* messages = nullptr) {
    testing::internal::CaptureStderr();
    const SoundStatus result = sound_init();
    // Fetched even when the caller wants no text, since this call also ends the capture and
    // GoogleTest allows one stderr capture at a time.
    std::string text = testing::internal::GetCapturedStderr();
    if (messages) *messages = text;
    return result;
  }
};

TEST_F(Sound, EffectsAreConvertedOnceToTheOutputFormat) {
  std::string messages;
  ASSERT_EQ(init_quietly(&messages), SoundStatus::OPEN);
  EXPECT_EQ(messages, "");
  hold_mixer();
  sound_play(EFFECT_FALL);
  // The 512 samples outlast the effect's 500, so the last 12 must be plain 128 and the effect must
  // have ended within this one call.
  std::vector<int> out = mix(512);
  for (int i = 0; i < 512; i++)
    ASSERT_EQ(out[i], i < FALL_LENGTH ? 128 + FALL_LEVEL : 128) << "sample " << i;
  EXPECT_FALSE(effect_playing(EFFECT_FALL));
  EXPECT_EQ(mix(64), std::vector<int>(64, 128));   // finished: adds nothing
}

TEST_F(Sound, EffectsMixAndRestart) {
  ASSERT_EQ(init_quietly(), SoundStatus::OPEN);
  hold_mixer();
  sound_play(EFFECT_DIG);
  sound_play(EFFECT_POP);
  sound_play(EFFECT_VICTORY);
  std::vector<int> out = mix(50);
  EXPECT_EQ(out[0], 128 + DIG_LEVEL + POP_LEVEL + VICTORY_LEVEL);
  EXPECT_EQ(out[49], out[0]);
  // Restarting dig takes it back to its first sample; pop and victory go on.
  sound_play(EFFECT_DIG);
  // Pop and victory have 50 of their 100 samples left, so indexes 0 to 49 hold all three effects
  // (188) and index 50 holds dig alone (138).
  out = mix(60);
  EXPECT_EQ(out[49], 128 + DIG_LEVEL + POP_LEVEL + VICTORY_LEVEL);
  EXPECT_EQ(out[50], 128 + DIG_LEVEL);
  EXPECT_FALSE(effect_playing(EFFECT_POP));
  EXPECT_TRUE(effect_playing(EFFECT_DIG));
  // Dig has played 60 of its 300 samples since the restart; 239 more leave exactly one, which pins
  // its end to the next single sample.
  mix(DIG_LENGTH - 60 - 1);
  EXPECT_TRUE(effect_playing(EFFECT_DIG));
  mix(1);
  EXPECT_FALSE(effect_playing(EFFECT_DIG));
}

TEST_F(Sound, StopsAndNumbersOutsideTheTable) {
  ASSERT_EQ(init_quietly(), SoundStatus::OPEN);
  hold_mixer();
  // The numbers just below and just past the table must be ignored, leaving the output silent.
  sound_play(-1);
  sound_play(EFFECT_COUNT);
  EXPECT_EQ(mix(16), std::vector<int>(16, 128));
  sound_play(EFFECT_DEATH);
  sound_play(EFFECT_POP);
  sound_stop(EFFECT_DEATH);
  EXPECT_FALSE(effect_playing(EFFECT_DEATH));
  EXPECT_EQ(mix(1)[0], 128 + POP_LEVEL);
  sound_stop_all();
  EXPECT_FALSE(effect_playing(EFFECT_POP));
  EXPECT_EQ(mix(16), std::vector<int>(16, 128));
}

TEST_F(Sound, TriggersFollowSoundEnabled) {
  ASSERT_EQ(init_quietly(), SoundStatus::OPEN);
  hold_mixer();
  sound_enabled = false;   // as with -q
  // The effect number comes back even with sound off, so the return value does not tell whether
  // anything started.
  EXPECT_EQ(play_effect(EFFECT_POP), EFFECT_POP);
  EXPECT_EQ(play_effect(9), 9);
  EXPECT_FALSE(effect_playing(EFFECT_POP));
  sound_enabled = true;
  EXPECT_EQ(play_effect(EFFECT_POP), EFFECT_POP);
  EXPECT_TRUE(effect_playing(EFFECT_POP));
  sound_enabled = false;
  // With sound off the stop triggers do nothing either, so pop, started earlier, must still be
  // playing.
  stop_effect(EFFECT_POP);
  stop_all_effects();
  EXPECT_TRUE(effect_playing(EFFECT_POP));
  sound_enabled = true;
  stop_effect(EFFECT_POP);
  EXPECT_FALSE(effect_playing(EFFECT_POP));
}

TEST_F(Sound, WaitLastsAtLeast100msAndUntilTheEffectsEnd) {
  ASSERT_EQ(init_quietly(), SoundStatus::OPEN);
  Uint32 start = SDL_GetTicks();
  EXPECT_FALSE(effects_done(start)) << "not before 100 ms";
  // Passing an earlier start imitates 100 ms having gone by without sleeping.
  EXPECT_TRUE(effects_done(start - 100));
  hold_mixer();
  play_effect(EFFECT_FALL);
  EXPECT_FALSE(effects_done(start - 100)) << "nor while an effect plays";
  // The held mixer can never finish the effect, so this passes only because the wait gives up on
  // it by 5000 ms.
  EXPECT_TRUE(effects_done(start - 5000)) << "a mixer that stopped holds nothing up";
  sound_enabled = false;
  EXPECT_TRUE(effects_done(start)) << "without sound nothing is waited for";
  sound_enabled = true;
  SDL_PauseAudio(0);   // the mixer runs again
  play_effect(EFFECT_FALL);   // SDL's own audio thread plays it out
  play_effect(EFFECT_DIG);
  // Fall lasts about 45 ms and dig about 27 ms at 11025 Hz, so both can end within the minimum
  // wait once the mixer runs.
  sound_wait();
  EXPECT_FALSE(effect_playing(EFFECT_FALL));
  EXPECT_FALSE(effect_playing(EFFECT_DIG));
  sound_close();
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
  play_effect(EFFECT_POP);   // closed: nothing starts
  EXPECT_FALSE(effect_playing(EFFECT_POP));
}

TEST_F(Sound, TheUserDirectoryComesFirst) {
  // Level 40 differs from the 20 in data/pop.wav, so the first sample, 168 or 148, tells which
  // file was loaded.
  write("burk/pop.wav", wav(11025, 8, 1, SHORT_LENGTH, 128 + 40));
  ASSERT_EQ(init_quietly(), SoundStatus::OPEN);
  hold_mixer();
  sound_play(EFFECT_POP);
  EXPECT_EQ(mix(1)[0], 128 + 40);
}

TEST_F(Sound, AMissingEffectLeavesTheGameSilent) {
  ASSERT_EQ(remove("data/pop.wav"), 0);
  char last[PATH_SIZE] = "";
  char path[PATH_SIZE];
  // Walks the search path until build_path gives no more candidates, leaving the final one in
  // last, so the expected message follows whatever the search path is.
  for (int k = 0; build_path(path, sizeof path, "pop.wav", k); k++) snprintf(last, sizeof last, "%s", path);
  std::string messages;
  EXPECT_EQ(init_quietly(&messages), SoundStatus::EFFECT_MISSING);
  EXPECT_EQ(messages, "Paths exhausted for file " + std::string(last) + "\n");
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
  // Fall's own file is present, yet one missing effect must keep it from starting too.
  sound_play(EFFECT_FALL);
  EXPECT_FALSE(effect_playing(EFFECT_FALL));
}

TEST_F(Sound, ABrokenEffectFileIsReported) {
  write("data/dig.wav", "RIFF\x10\0\0\0WAVEjunkjunkjunk");
  std::string messages;
  EXPECT_EQ(init_quietly(&messages), SoundStatus::EFFECT_UNREADABLE);
  // rfind with position 0 tests for a prefix; the reason after it is left open.
  EXPECT_EQ(messages.rfind("Couldn't load data/dig.wav: ", 0), 0u) << messages;
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
  // Mended files load on the next start.
  write("data/dig.wav", wav(11025, 8, 1, DIG_LENGTH, 128 + DIG_LEVEL));
  EXPECT_EQ(init_quietly(), SoundStatus::OPEN);
}

TEST_F(Sound, NoDevice) {
  const char* driver = getenv("SDL_AUDIODRIVER");
  // Copied because the following setenv may invalidate the pointer from getenv.
  std::string saved = driver ? driver : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string messages;
  EXPECT_EQ(init_quietly(&messages), SoundStatus::NO_DEVICE);
  EXPECT_EQ(messages.rfind("Unable to open audio: ", 0), 0u) << messages;
  EXPECT_NE(messages.find("; the game plays silently\n"), std::string::npos) << messages;
  EXPECT_EQ(messages.find(": ;"), std::string::npos) << "a reason is named: " << messages;
  // The checks above are EXPECTs, which do not return early, so later tests get their driver back
  // even after a failure here.
  setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

}  // namespace
