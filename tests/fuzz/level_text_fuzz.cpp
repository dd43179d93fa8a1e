// SPDX-License-Identifier: GPL-2.0-or-later
// Any text as a level: parsed or refused with a line number; a parsed
// layout formats and parses back to the same 180 bytes. As a level file: a
// layout text reads as the same layout without a movie, and what reads
// writes back to what it read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "play/field.h"
#include "play/level_text.h"
#include "shell/level_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  uint8_t packed[PACKED_LEVEL_SIZE];
  char error[128];
  static LevelFile file, back_file;
  int file_line = 0;
  const LevelFileStatus read = parse_level_file(text.c_str(), &file, &file_line, error, sizeof error);
  if ((read == LevelFileStatus::OK) != (file_line == 0) || file_line < 0) abort();
  if (read == LevelFileStatus::OK) {
    static char out[LEVEL_FILE_TEXT_MAX];
    size_t length = 0;
    int back_line = 0;
    if (format_level_file(file, out, sizeof out, &length) == LevelFileStatus::OK) {
      if (length != strlen(out)) abort();
      if (parse_level_file(out, &back_file, &back_line, error, sizeof error) != LevelFileStatus::OK) abort();
      if (memcmp(&file, &back_file, sizeof file) != 0) abort();
    }
  }
  const int line = parse_level_text(text.c_str(), packed, error, sizeof error);
  if (line < 0) abort();
  if (line != 0) return 0;
  char words[LEVEL_NAME_MAX + LEVEL_HINT_MAX + 8];
  if (level_text_words(text.c_str(), words, sizeof words, nullptr) >= 0) {
    if (file_line != 0 || file.movie_length != 0 || memcmp(file.layout, packed, sizeof packed) != 0) abort();
  }
  char out[FIELD_ROWS * (FIELD_COLUMNS + 1) + 1];
  const int n = format_level_text(packed, out, sizeof out);
  if (n < 0) abort();
  uint8_t back[PACKED_LEVEL_SIZE];
  if (parse_level_text(out, back, error, sizeof error) != 0) abort();
  if (memcmp(packed, back, sizeof back) != 0) abort();
  return 0;
}
