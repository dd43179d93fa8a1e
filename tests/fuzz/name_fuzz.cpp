// SPDX-License-Identifier: GPL-2.0-or-later
// Any player-name file: at most 16 bytes are taken, the name stays
// terminated, and a saved name reads back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/startup.h"
#include "shell/user_files.h"
#include "tests/fuzz/fuzz_dir.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_work_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string name = fuzz::user_file("player.nam");
  fuzz::put_file(name.c_str(), data, size);
  snprintf(player_name, sizeof player_name, "environment");
  load_player_name();
  if (strnlen(player_name, sizeof player_name) > PLAYER_NAME_LEN) abort();
  char loaded[PLAYER_NAME_LEN + 1];
  memcpy(loaded, player_name, sizeof loaded);
  save_player_name();
  if (fuzz::get_file(name.c_str()).size() != size_t(PLAYER_NAME_LEN)) abort();
  memset(player_name, 'x', PLAYER_NAME_LEN);
  load_player_name();
  if (strcmp(player_name, loaded) != 0) abort();
  return 0;
}
