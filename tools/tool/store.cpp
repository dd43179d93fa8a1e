// SPDX-License-Identifier: GPL-2.0-or-later
// burrowkin-tool: the store path, the store check and the level reader.
#include "shell/game_run.h"
#include "tools/tool/tool.h"

#include "play/field.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/user_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

bool use_store(Game& game, const std::string& path) {
  if (!name_store(game.store, path.c_str())) {
    fprintf(stderr, "burrowkin-tool: the store's path is too long\n");
    return false;
  }
  // How long a write waits for another writer (the game, another tool):
  // 10 s unless BURK_STORE_WAIT_MS says otherwise.
  const char* wait = getenv("BURK_STORE_WAIT_MS");
  if (wait && *wait) store_wait_ms = atoi(wait) < 0 ? 0 : atoi(wait);
  return true;
}

std::string check_store(const std::string& path, bool* missing) {
  struct stat st;
  *missing = stat(path.c_str(), &st) != 0 && errno == ENOENT && lstat(path.c_str(), &st) != 0;
  if (*missing) return "cannot open the store " + path + ": " + strerror(ENOENT);
  // The game's own check, so the tool accepts exactly the stores the game can write.
  char why[160];
  if (check_store(path.c_str(), why, sizeof why) == StoreStatus::OK) return "";
  return path + " is not a sound level store: " + why;
}

bool read_layout(Game& game, int level, uint8_t* packed, std::string* why) {
  if (level == 0) {
    memcpy(packed, BUILTIN_LEVEL, PACKED_LEVEL_SIZE);
    return true;
  }
  uint8_t buf[PACKED_LEVEL_SIZE + 1];
  int got = read_record(game.store, layout_record(level), buf, sizeof buf);
  if (got == PACKED_LEVEL_SIZE) {
    memcpy(packed, buf, PACKED_LEVEL_SIZE);
    return true;
  }
  if (got == 0)
    *why = "level " + std::to_string(level) + " is not in the store " + game.store.path;
  else if (got < 0)
    *why = std::string("cannot read the store ") + game.store.path + ": " + store_status_text(store_status_of(got));
  else
    *why = "the layout of level " + std::to_string(level) + " is damaged (" + std::to_string(got) + " bytes)";
  return false;
}

std::string format_ticks(int ticks) {
  char text[32];
  // The digits after the point are leftover ticks, 00 to 59, not hundredths: 433 ticks give 7.13.
  snprintf(text, sizeof text, "%d.%02d", ticks / 60, ticks % 60);
  return text;
}

