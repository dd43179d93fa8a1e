// SPDX-License-Identifier: GPL-2.0-or-later
// The five sound effects, synthesised: 11,025 Hz unsigned 8-bit mono WAV,
// the game's own mixing format, so nothing needs converting at start-up.
#include "tools/databuild/databuild.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace databuild {

constexpr int RATE = 11025;
constexpr double TAU = 6.283185307179586;

using Samples = std::vector<double>;   // -1..1

static void put_le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back(uint8_t(v >> (8 * i)));
}

static bool write_wav(const std::string& path, const Samples& s) {
  std::vector<uint8_t> out;
  uint32_t n = uint32_t(s.size());
  uint32_t pad = n % 2;   // RIFF chunks are padded to even length
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put_le(out, 36 + n + pad, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put_le(out, 16, 4);
  put_le(out, 1, 2);      // PCM
  put_le(out, 1, 2);      // mono
  put_le(out, RATE, 4);
  put_le(out, RATE, 4);   // bytes per second
  put_le(out, 1, 2);      // block align
  put_le(out, 8, 2);      // bits
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put_le(out, n, 4);
  for (double v : s) {
    // Half scale: the mixer adds up to five effects.
    long q = lround(128.0 + 56.0 * std::fmax(-1.0, std::fmin(1.0, v)));
    out.push_back(uint8_t(q < 0 ? 0 : q > 255 ? 255 : q));
  }
  if (pad) out.push_back(128);
  return write_bytes(path, out.data(), out.size());
}

// Short fades at both ends keep the effects free of clicks.
static double edge(int i, int n, int fade) {
  double a = i < fade ? double(i) / fade : 1.0;
  double b = n - 1 - i < fade ? double(n - 1 - i) / fade : 1.0;
  return a * b;
}

static uint32_t noise_seed = 22222;
static double noise() {
  noise_seed = noise_seed * 1664525u + 1013904223u;
  return double(noise_seed >> 8) / double(1u << 23) - 1.0;
}

// Falling: a whistle gliding down over an octave and a half, with a wobble.
static Samples fall_sound() {
  int n = int(RATE * 1.6);
  Samples s(n);
  double phase = 0;
  for (int i = 0; i < n; i++) {
    double t = double(i) / n;
    double f = 1500.0 * std::pow(0.35, t) * (1.0 + 0.015 * std::sin(TAU * 7.0 * i / RATE));
    phase += TAU * f / RATE;
    s[i] = (std::sin(phase) + 0.2 * std::sin(2 * phase)) * 0.8 * edge(i, n, 300);
  }
  return s;
}

// Digging: a short rasping scrape, noise chopped by a fast pulse.
static Samples dig_sound() {
  int n = int(RATE * 0.28);
  Samples s(n);
  double low = 0;
  for (int i = 0; i < n; i++) {
    double t = double(i) / RATE;
    low += 0.35 * (noise() - low);
    double rasp = 0.55 + 0.45 * std::sin(TAU * 38.0 * t);
    double env = std::exp(-t * 6.0);
    s[i] = (low * 1.6 + 0.25 * std::sin(TAU * 180.0 * t)) * rasp * env * edge(i, n, 40);
  }
  return s;
}

// Pickup: a short bright blip that jumps upward.
static Samples pop_sound() {
  int n = int(RATE * 0.09);
  Samples s(n);
  double phase = 0;
  for (int i = 0; i < n; i++) {
    double t = double(i) / RATE;
    double f = t < 0.03 ? 1320.0 : 1980.0;
    phase += TAU * f / RATE;
    s[i] = std::sin(phase) * std::exp(-t * 25.0) * edge(i, n, 20);
  }
  return s;
}

// A melody of (frequency, seconds) notes with a soft square voice.
static Samples melody(const std::vector<std::pair<double, double>>& notes, double vibrato) {
  Samples s;
  double phase = 0;
  for (auto& note : notes) {
    int n = int(RATE * note.second);
    for (int i = 0; i < n; i++) {
      double t = double(i) / RATE;
      double f = note.first * (1.0 + vibrato * std::sin(TAU * 6.0 * t));
      phase += TAU * f / RATE;
      double v = std::sin(phase) + 0.33 * std::sin(3 * phase) + 0.2 * std::sin(5 * phase);
      s.push_back(0.75 * v * std::exp(-t * 3.0) * edge(i, n, 60));
    }
  }
  return s;
}

static Samples victory_sound() {
  // C5 E5 G5 C6, a turn, and a held E6: well under two seconds.
  return melody({{523.25, 0.12}, {659.25, 0.12}, {783.99, 0.12}, {1046.5, 0.16}, {783.99, 0.1}, {1046.5, 0.1},
                 {1318.5, 0.55}},
                0.0);
}

static Samples death_sound() {
  // Drooping tones, each a step lower and longer.
  return melody({{659.25, 0.2}, {587.33, 0.2}, {523.25, 0.22}, {440.0, 0.26}, {349.23, 0.32}, {261.63, 0.5}}, 0.02);
}

bool build_sounds(const std::string& out) {
  struct Effect {
    const char* name;
    Samples (*make)();
  };
  static const Effect effects[] = {{"fall.wav", fall_sound},
                                   {"dig.wav", dig_sound},
                                   {"pop.wav", pop_sound},
                                   {"victory.wav", victory_sound},
                                   {"death.wav", death_sound}};
  bool ok = true;
  for (const Effect& e : effects) {
    std::string path = out + "/" + e.name;
    if (!write_wav(path, e.make())) {
      fail(path, "cannot write the sound");
      ok = false;
    }
  }
  return ok;
}

}  // namespace databuild
