// SPDX-License-Identifier: GPL-2.0-or-later
// Any level names file: read through its byte lengths, and rewritten with
// one level's words changed, every other line kept and the new words read
// back.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "play/field.h"
#include "shell/level_names.h"
#include "tests/fuzz/fuzz_dir.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_work_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string names = fuzz::user_file(LEVEL_NAMES_FILE);
  fuzz::put_file(names.c_str(), data, size);
  read_level_names();
  for (int level = 0; level <= 401; level++) {
    const char* name = level_name(level, BUILTIN_LEVEL);
    const char* hint = level_hint(level, BUILTIN_LEVEL);
    if (name && strnlen(name, LEVEL_NAME_MAX + 1) > size_t(LEVEL_NAME_MAX)) abort();
    if (hint && strnlen(hint, LEVEL_HINT_MAX + 1) > size_t(LEVEL_HINT_MAX)) abort();
  }
  // The level to change: the first byte's choice, 1 to 256.
  const int level = size ? 1 + data[0] : 1;
  if (!write_level_name(names.c_str(), level, BUILTIN_LEVEL, "Fuzzed: words")) return 0;   // too large to keep
  read_level_names();
  const char* name = level_name(level, BUILTIN_LEVEL);
  const char* hint = level_hint(level, BUILTIN_LEVEL);
  if (!name || strcmp(name, "Fuzzed") != 0 || !hint || strcmp(hint, "words") != 0) abort();
  // Every line of another level is still there, byte for byte.
  const std::string after = fuzz::get_file(names.c_str());
  size_t at = 0;
  while (at < size) {
    const void* feed = memchr(data + at, '\n', size - at);
    size_t end = feed ? size_t(static_cast<const uint8_t*>(feed) - data) : size;
    std::string line(reinterpret_cast<const char*>(data) + at, end - at);
    int number = 0;
    size_t digits = 0;
    while (digits < 3 && digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
      number = 10 * number + (line[digits++] - '0');
    bool of_level = digits > 0 && digits < line.size() && line[digits] == ' ' && number == level;
    if (!of_level && after.find(line + "\n") == std::string::npos) abort();
    at = end + 1;
  }
  return 0;
}
