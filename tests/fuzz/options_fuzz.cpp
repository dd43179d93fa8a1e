// SPDX-License-Identifier: GPL-2.0-or-later
// Any command line, given to both programs' option readers: the words are
// the input split at zero bytes. The game's reader leaves its settings in
// range; the tool's reads its options and finds the command or refuses,
// without running it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "media/display.h"
#include "shell/modes.h"
#include "shell/game.h"
#include "shell/startup.h"

// The tool's own reader, its main() renamed so this file has the one.
#define main burrowkin_tool_main
#include "tools/tool/main.cpp"
#undef main

namespace {

// argv as main gets it: writable words ending in a null.
struct Words {
  std::vector<std::string> words;
  std::vector<char*> argv;
  Words(const uint8_t* data, size_t size) {
    words.push_back("program");
    size_t at = 0;
    while (at < size && words.size() < 64) {
      const void* zero = memchr(data + at, 0, size - at);
      size_t end = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
      words.emplace_back(reinterpret_cast<const char*>(data) + at, end - at);
      at = end + 1;
    }
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
  }
  int argc() const { return int(argv.size()) - 1; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The help texts go to standard output; the fuzzer's reports stay on
  // standard error.
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    Game game{};
    Words words(data, size);
    int status = parse_options(game, words.argc(), words.argv.data());
    if (status != -1 && status != 0 && status != 1) abort();
    if (game.run.level < 1 || game.run.level > LEVEL_COUNT || start_level != game.run.level) abort();
    if (window_scale_option < 0 || window_scale_option > 8) abort();
    if (strnlen(config_file_name, sizeof config_file_name) > size_t(CONFIG_NAME_MAX)) abort();
    start_level = 1;
  }
  {
    Words tool(data, size);
    Args a;
    int status = parse_args(tool.argc(), tool.argv.data(), &a);
    if (status >= 0) return status == EXIT_USAGE || status == EXIT_OK ? 0 : (abort(), 0);
    if (a.phase < -1 || a.phase > 23 || a.beam == 0 || a.beam > SEARCH_WIDEST_BEAM || a.threads < 0 ||
        a.threads > 64 || a.states < 0)
      abort();
    if (a.name_given && (a.name.empty() || a.name.size() > size_t(PLAYER_NAME_LEN))) abort();
    if (const Command* c = find_command(a.command)) refuse_other_options(a, *c);
  }
  return 0;
}
