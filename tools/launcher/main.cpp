// SPDX-License-Identifier: GPL-2.0-or-later
// burrowkin, the installed command: makes the player's directory and starts
// the game there with the same arguments, so the game's working-directory
// files (burk/, BURKINFO.LOG, captures) all land in ~/.burrowkin.
#include "base/player_dir.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#ifndef BURK_GAME_FROM_LAUNCHER
#error "BURK_GAME_FROM_LAUNCHER: the game binary's path relative to this command's directory"
#endif

namespace {

constexpr size_t PATH_MAX_BYTES = 4096;

// The game next to this command as installed, found from where the command
// really is, so a DESTDIR or moved tree starts its own game.
bool game_path(char* out, size_t out_size) {
  char self[PATH_MAX_BYTES];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = 0;
  char* slash = strrchr(self, '/');
  if (!slash) return false;
  *slash = 0;
  int written = snprintf(out, out_size, "%s/%s", self, BURK_GAME_FROM_LAUNCHER);
  return written > 0 && size_t(written) < out_size;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  char dir[PATH_MAX_BYTES], why[PATH_MAX_BYTES + 128];
  if (!player_dir_path(dir, sizeof dir, why, sizeof why) || !make_player_dir(dir, why, sizeof why)) {
    fprintf(stderr, "burrowkin: %s\n", why);
    return 1;
  }
  char game[PATH_MAX_BYTES];
  if (!game_path(game, sizeof game)) {
    fprintf(stderr, "burrowkin: cannot find where this command is installed (/proc/self/exe)\n");
    return 1;
  }
  if (chdir(dir) != 0) {
    fprintf(stderr, "burrowkin: cannot enter %s: %s\n", dir, strerror(errno));
    return 1;
  }
  argv[0] = game;
  execv(game, argv);
  fprintf(stderr, "burrowkin: cannot start the game %s: %s\n", game, strerror(errno));
  return 1;
}
