// SPDX-License-Identifier: GPL-2.0-or-later
// Any text as a movie: parsed within its capacity or refused; a parsed
// movie formats and parses back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/movie.h"
#include "shell/movie_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static uint8_t movie[MOVIE_CAPACITY];
  char error[128];
  const int n = parse_movie_text(text.c_str(), movie, MOVIE_CAPACITY, error, sizeof error);
  if (n <= 0) return 0;
  if (n < MOVIE_HEADER || n > MOVIE_CAPACITY || (n - MOVIE_HEADER) % 2 != 0) abort();
  static char out[MOVIE_CAPACITY * 5 + 128];
  const int length = format_movie_text(movie, n, out, sizeof out);
  if (length < 0) abort();
  static uint8_t back[MOVIE_CAPACITY];
  if (parse_movie_text(out, back, MOVIE_CAPACITY, error, sizeof error) != n) abort();
  // The name ends at its first zero byte in the text form.
  char* zero = static_cast<char*>(memchr(movie + 4, 0, 16));
  if (zero) memset(zero, 0, size_t(reinterpret_cast<char*>(movie) + 20 - zero));
  if (memcmp(movie, back, size_t(n)) != 0) abort();
  return 0;
}
