// SPDX-License-Identifier: GPL-2.0-or-later
// Any run track text: the parser takes it or says why; what it takes is
// written and read back the same, and agrees with itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/movie_track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RunTrack track;
  std::string error;
  if (!parse_track(text, &track, &error)) {
    if (error.empty()) abort();   // a refusal says why
    return 0;
  }
  const int level = size ? data[0] % 401 : 0;
  const std::string written = format_track(level, track);
  RunTrack back;
  if (!parse_track(written, &back, &error)) abort();
  if (format_track(level, back) != written) abort();
  if (!compare_tracks(level, track, back).empty()) abort();
  return 0;
}
