// SPDX-License-Identifier: GPL-2.0-or-later
// Any text as a level: parsed or refused with a line number; a parsed
// layout formats and parses back to the same 180 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "play/field.h"
#include "play/level_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  uint8_t packed[PACKED_LEVEL_SIZE];
  char error[128];
  const int line = parse_level_text(text.c_str(), packed, error, sizeof error);
  if (line < 0) abort();
  if (line != 0) return 0;
  char out[FIELD_ROWS * (FIELD_COLUMNS + 1) + 1];
  const int n = format_level_text(packed, out, sizeof out);
  if (n < 0) abort();
  uint8_t back[PACKED_LEVEL_SIZE];
  if (parse_level_text(out, back, error, sizeof error) != 0) abort();
  if (memcmp(packed, back, sizeof back) != 0) abort();
  return 0;
}
