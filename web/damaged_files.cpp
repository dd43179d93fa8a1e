// SPDX-License-Identifier: GPL-2.0-or-later
// Damaged files in the browser's user directory, set aside before the game reads them.
#include "web/damaged_files.h"

#include "shell/level_store.h"
#include "shell/user_files.h"

#include <emscripten.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The first free name of path.damaged, path.damaged-2 and on, in kept.
bool aside_name(const char* path, char* kept, size_t kept_size) {
  for (int n = 1; n < 100; ++n) {
    if (n == 1)
      snprintf(kept, kept_size, "%s.damaged", path);
    else
      snprintf(kept, kept_size, "%s.damaged-%d", path, n);
    struct stat st;
    if (stat(kept, &st) != 0) return true;
  }
  return false;
}

// path moved out of the game's way, kept under that name.
bool set_aside(const char* path, char* kept, size_t kept_size) {
  return aside_name(path, kept, kept_size) && rename(path, kept) == 0;
}

void tell_set_aside(const char* path, const char* kept, const char* why) {
  EM_ASM({
    if (Module.onSetAside) Module.onSetAside(UTF8ToString($0), UTF8ToString($1), UTF8ToString($2));
  }, path, kept, why);
}

}  // namespace

// A store that check_store finds damaged would leave every level empty:
// it goes aside and the first start's copy of the shipped store takes its
// place. True when one went.
bool set_damaged_store_aside(const char* path) {
  struct stat st;
  char why[160];
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || check_store(path, why, sizeof why) == StoreStatus::OK) return false;
  char kept[PATH_SIZE];
  if (!set_aside(path, kept, sizeof kept)) return false;
  tell_set_aside(path, kept, why);
  return true;
}

// A configuration with lines the game had to replace is kept as it was,
// and the repaired one written in its place.
void set_repaired_config_aside() {
  if (config_repair_count() == 0) return;
  char path[PATH_SIZE], kept[PATH_SIZE];
  config_path(path, sizeof path);
  if (!aside_name(path, kept, sizeof kept) || copy_file(path, kept) != FileCopy::OK) return;
  write_config(path);
  char why[64];
  snprintf(why, sizeof why, "%d line%s replaced by the default", config_repair_count(),
           config_repair_count() == 1 ? "" : "s");
  tell_set_aside(path, kept, why);
}
