// SPDX-License-Identifier: GPL-2.0-or-later
// Any configuration file: the reader takes what it can, and what it took
// is written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/speed.h"
#include "shell/startup.h"
#include "shell/user_files.h"
#include "tests/fuzz/fuzz_dir.h"

namespace {

// Each input becomes the config file, is read into the shell's globals and copied into a snapshot.
// After a write, a reset and a second read, another snapshot must match the first. The work
// directory must exist before the first input, since the file's path is built from it.
struct Values {
  int keys[6];
  int speed;
  char names[4][SET_NAME_MAX + 1];
};

Values now() {
  Values v;
  int* keys[6] = {&up_key, &down_key, &left_key, &right_key, &dig_left_key, &dig_right_key};
  for (int k = 0; k < 6; k++) v.keys[k] = *keys[k];
  v.speed = game_speed;
  memcpy(v.names, set_file_names, sizeof v.names);
  return v;
}

// Run before both reads, so a setting lost in writing cannot pass on its leftover value.
void clear() {
  up_key = down_key = left_key = right_key = dig_left_key = dig_right_key = 0;
  memset(set_file_names, 0, sizeof set_file_names);
  set_game_speed(NORMAL_SPEED);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_work_dir();
  snprintf(config_file_name, sizeof config_file_name, "burkrc");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string config = fuzz::user_file("burkrc");
  fuzz::put_file(config.c_str(), data, size);
  clear();
  read_config();
  const Values read = now();
  // Without a terminator strnlen returns SET_NAME_MAX + 1, so this aborts before strcmp could
  // overrun.
  for (auto& name : read.names)
    if (strnlen(name, sizeof name) > SET_NAME_MAX) abort();
  if (!write_config(config.c_str())) abort();
  clear();
  read_config();
  const Values back = now();
  if (memcmp(read.keys, back.keys, sizeof read.keys) != 0 || read.speed != back.speed) abort();
  // Compared as strings, because bytes after the terminator don't count.
  for (int k = 0; k < 4; k++)
    if (strcmp(read.names[k], back.names[k]) != 0) abort();
  return 0;
}
