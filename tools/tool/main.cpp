// SPDX-License-Identifier: GPL-2.0-or-later
// burrowkin-tool: finds the command and the store, then runs it.
#include "tools/tool/args.h"
#include "tools/tool/commands.h"
#include "shell/game_run.h"
#include "tools/tool/solver.h"
#include "tools/tool/tool.h"
#include "burk_version.h"

#include "editors/level_rules.h"
#include "play/field.h"
#include "play/level_text.h"
#include "shell/replay.h"
#include "shell/level_file.h"
#include "shell/level_names.h"
#include "shell/level_pack.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/movie_text.h"
#include "shell/movie_track.h"
#include "base/player_dir.h"
#include "base/safe_files.h"
#include "shell/startup.h"
#include "shell/user_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Inside the player's directory, where the burrowkin command keeps it.
constexpr const char* DEFAULT_STORE = "burk/levels.bkl";

}  // namespace

int main(int argc, char** argv) {
  // The tool reports on its own output; it leaves no BURKINFO.LOG in
  // whatever directory it is run from.
  disable_log();
  Args a;
  int status = parse_args(argc, argv, &a);
  if (status >= 0) return status;
  if (a.help) {
    print_usage(stdout);
    return EXIT_OK;
  }
  if (a.version) {
    printf("burrowkin-tool %s\n", BURK_VERSION);
    return EXIT_OK;
  }
  if (a.command.empty()) {
    print_usage(stderr);
    return EXIT_USAGE;
  }
  const Command* command = find_command(a.command);
  if (!command) return usage_error("unknown command \"%s\"", a.command.c_str());
  status = refuse_other_options(a, *command);
  if (status >= 0) return status;
  // The player's directory is the user directory: its store by default, its
  // configuration and edited graphics sets before the game's data.
  char home[PATH_SIZE], why[PATH_SIZE + 128];
  bool have_home = player_dir_path(home, sizeof home, why, sizeof why);
  if (have_home && !set_user_base(home)) {
    snprintf(why, sizeof why, "the path of the player's directory is too long: %.200s...", home);
    have_home = false;
  }
  if (have_home) {
    if (!a.store_given) a.store = std::string(home) + "/" + DEFAULT_STORE;
  } else if (!a.store_given) {
    fprintf(stderr, "burrowkin-tool: %s; name the store with --store FILE\n", why);
    return EXIT_USAGE;
  }
  return command->run(a);
}