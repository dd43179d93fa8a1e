// SPDX-License-Identifier: GPL-2.0-or-later
// The player's own directory, ~/.burrowkin.
#include "base/player_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Works out where the player's directory is and makes sure it can be used. player_dir_path only
// builds the string, without looking whether the directory exists; make_player_dir takes a path,
// creates it if needed and checks it. Both return false with a sentence in why.
bool player_dir_path(char* out, size_t out_size, char* why, size_t why_size) {
  const char* home = getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || !*home) {
    snprintf(why, why_size, "no home directory: HOME is not set and the password entry has none");
    return false;
  }
  // A home of "/" gives "/.burrowkin", not "//.burrowkin".
  const char* slash = home[strlen(home) - 1] == '/' ? "" : "/";
  int n = snprintf(out, out_size, "%s%s%s", home, slash, PLAYER_DIR_NAME);
  if (n < 0 || size_t(n) >= out_size) {
    snprintf(why, why_size, "the home directory's path is too long: %.200s...", home);
    if (out_size) out[0] = 0;
    return false;
  }
  return true;
}

bool make_player_dir(const char* path, char* why, size_t why_size) {
  // EEXIST passes whatever the entry is; the checks below decide whether it will do.
  if (mkdir(path, 0700) != 0 && errno != EEXIST) {
    snprintf(why, why_size, "cannot create %s: %s", path, strerror(errno));
    return false;
  }
  // stat follows a link: a player may keep the directory elsewhere.
  struct stat st;
  if (stat(path, &st) != 0) {
    snprintf(why, why_size, "cannot use %s: %s", path, strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    snprintf(why, why_size, "%s is not a directory", path);
    return false;
  }
  // Making files in a directory takes both write and search permission.
  if (access(path, W_OK | X_OK) != 0) {
    snprintf(why, why_size, "cannot write in %s: %s", path, strerror(errno));
    return false;
  }
  return true;
}
