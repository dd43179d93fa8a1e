// SPDX-License-Identifier: GPL-2.0-or-later
// The command line, run on the real program: standard output bytes and exit
// status. Options that start the game are run in an empty directory, where
// the start stops at the user-file set-up (no level store to copy) or, with
// a store, at a configuration file that cannot be created; the log then
// shows which files the options chose.
#include <gtest/gtest.h>

#include "shell/modes.h"
#include "shell/startup.h"
#include "tests/support/support.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char HELP[] =
    "\nSDL Burrowkin command line options:\n\n"
    "-h, --help    Show this help text and exit.\n\n"
    "-c file, --config file\n"
    "              Use alternate file for burrowkin configuration.\n"
    "              See burkrc in your ~/.burrowkin directory for the\n"
    "              proper config file format.\n\n"
    "-w, --window  Run burrowkin in a window instead of full screen.\n\n"
    "-l 125,\n"
    "--level 125   Start the game on level 125. Press F4 when the\n"
    "              game starts to jump to this level.  The maximum\n"
    "              level number is 400, but only 200 levels are\n"
    "              predefined.  Levels 201 through 400 are available\n"
    "              for user defined levels.\n\n"
    "-v, --version Show the burrowkin version and exit.\n\n"
    "-s, --stuck   Play burrowkin with the pre-solved movies included\n"
    "              If you are convinced that a level is impossible, use\n"
    "              this option to see how the Masters do it. This option\n"
    "              can be used with the -l option to go straight to the\n"
    "              level you are stuck on.  See if you can best the score,\n"
    "              or playing time of the Masters!\n\n";
const char VERSION[] = "\nSDL Burrowkin version 1.4.5.2 (11/23/2010)\n\n";
const char LEVEL[] = "\nLevel numbers must be numeric, ranging from 1 to 400\n\n";
const char SCALE[] = "\nThe scale must be a whole number from 1 to 8\n\n";
const char NAME_TOO_LONG[] = "\nConfiguration file names may be at most 255 characters long\n\n";

struct Outcome {
  std::string out;
  int status;
};

// Runs the game with these arguments in the current directory; a run that
// should have stopped at once is ended after 30 s.
Outcome run_game(const std::vector<std::string>& args) {
  burk_test::Child child = burk_test::start_program(burk_test::binary_dir() + "/burrowkin", args);
  Outcome run{"", -1};
  run.status = burk_test::finish_program(child, &run.out, 30);
  return run;
}

TEST(CommandLine, OutputAndStatus) {
  const std::string name255 = "nodir/" + std::string(249, 'n');
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int status;
    bool store;        // a level store in data/, so set-up reaches the configuration
    std::string log;   // a line the log must hold, when set
  } cases[] = {
      {{"-h"}, HELP, 0, false, ""},
      {{"-v"}, VERSION, 0, false, ""},
      {{"-x"}, HELP, 0, false, ""},
      {{"--help"}, HELP, 0, false, ""},
      {{"--version"}, VERSION, 0, false, ""},
      {{"--version", "--help"}, VERSION, 0, false, ""},
      // Only the exact words of the help text: no abbreviations, no others.
      {{"--vers"}, HELP, 0, false, ""},
      {{"--windows"}, HELP, 0, false, ""},
      {{"--quiet"}, HELP, 0, false, ""},
      {{"--level="}, HELP, 0, false, ""},
      {{"--level"}, HELP, 0, false, ""},      // missing argument
      {{"--level", "0"}, LEVEL, 1, false, ""},
      {{"--level=401"}, LEVEL, 1, false, ""},
      {{"--config", std::string(256, 'c')}, NAME_TOO_LONG, 1, false, ""},
      {{"-c"}, HELP, 0, false, ""},           // missing argument
      {{"-l"}, HELP, 0, false, ""},
      {{"-wsqh"}, HELP, 0, false, ""},        // grouped letters
      {{"-v", "-h"}, VERSION, 0, false, ""},  // acts at once
      {{"-h", "-l", "0"}, HELP, 0, false, ""},
      {{"-l", "0", "-h"}, LEVEL, 1, false, ""},
      {{"-l", "0"}, LEVEL, 1, false, ""},
      {{"-l", "401"}, LEVEL, 1, false, ""},
      {{"-l", "0400"}, LEVEL, 1, false, ""},
      {{"-l", "12a"}, LEVEL, 1, false, ""},
      {{"-l", ""}, LEVEL, 1, false, ""},
      {{"-L", "-5"}, LEVEL, 1, false, ""},
      {{"-l", "7", "-L", "0"}, LEVEL, 1, false, ""},   // the later one counts
      {{"-c", std::string(256, 'c')}, NAME_TOO_LONG, 1, false, ""},
      {{"--scale", "0"}, SCALE, 1, false, ""},
      {{"--scale=9"}, SCALE, 1, false, ""},
      {{"-S", "2x"}, SCALE, 1, false, ""},
      {{"-S", ""}, SCALE, 1, false, ""},
      {{"--scale"}, HELP, 0, false, ""},   // missing argument
      // Accepted: the start goes on and stops at the missing store.
      {{"-l", "400"}, "", 1, false, "No ./burk/levels.bkl, setting one up...\n"},
      {{"-l400", "-wq"}, "", 1, false, "No ./burk/levels.bkl, setting one up...\n"},
      {{"-L", "1"}, "", 1, false, "No ./burk/levels.bkl, setting one up...\n"},
      {{"-l", "9", "-l", "7"}, "", 1, false, "No ./burk/levels.bkl, setting one up...\n"},
      {{"-s"}, "", 1, false, "No ./burk/masters.bkl, setting one up...\n"},
      {{"--window", "--level", "400"}, "", 1, false, "No ./burk/levels.bkl, setting one up...\n"},
      {{"--level=7", "-q"}, "", 1, false, "No ./burk/levels.bkl, setting one up...\n"},
      {{"--stuck", "--level", "5"}, "", 1, false, "No ./burk/masters.bkl, setting one up...\n"},
      {{"--scale", "8", "-S1", "--scale=3"}, "", 1, false, "No ./burk/levels.bkl, setting one up...\n"},
      {{"-l", "--stuck"}, LEVEL, 1, false, ""},   // an argument, not an option
      {{"-sq", "-l", "5"}, "", 1, false, "No ./burk/masters.bkl, setting one up...\n"},
      // -c is taken inside ./burk; the later one counts; 255 characters pass whole.
      {{"-cnodir/a"}, "", 1, true, "Couldn't create ./burk/nodir/a\n"},
      {{"-c", "nodir/a", "-c", "nodir/b"}, "", 1, true, "Couldn't create ./burk/nodir/b\n"},
      {{"-c", name255}, "", 1, true, "Couldn't create ./burk/" + name255 + "\n"},
      {{"--config", "nodir/a"}, "", 1, true, "Couldn't create ./burk/nodir/a\n"},
      {{"--config=nodir/b", "-w"}, "", 1, true, "Couldn't create ./burk/nodir/b\n"},
      // A pack that cannot be played is refused before the window opens.
      {{"-p", "none.bkl"}, "", 1, true,
       "cannot open the pack none.bkl: it is not a sound level store: it cannot be opened\n"},
      {{"--pack", "my pack.bkl"}, "", 1, true,
       "cannot open the pack my pack.bkl: a pack's file name has only letters, digits, '-' and '_' before \".bkl\"\n"},
      {{"-c", "nodir/--stuck"}, "", 1, true, "Couldn't create ./burk/nodir/--stuck\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a.substr(0, 20) + "] ";
    SCOPED_TRACE(shown);
    std::string dir = burk_test::enter_temp_dir("cli");
    ASSERT_FALSE(dir.empty());
    if (c.store) {
      ASSERT_EQ(mkdir("data", 0755), 0);
      ASSERT_TRUE(burk_test::write_file("data/levels.bkl", std::string("BURK\0\0\0\0", 8)));
    }
    Outcome run = run_game(c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
    std::string log = burk_test::read_file("BURKINFO.LOG");
    if (!c.log.empty()) {
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
    } else {
      // Help, version and the refusals stop before any file is made.
      struct stat st;
      EXPECT_NE(stat("burk", &st), 0);
    }
    burk_test::leave_temp_dir();
    std::filesystem::remove_all(dir);
  }
}

// Each long word sets exactly what its short form sets.
TEST(CommandLine, LongWordsActLikeTheirLetters) {
  Game game{};
  struct State {
    uint32_t video;
    std::string store, config;
    int level, start;
    bool sound;
    int result;
    bool operator==(const State& o) const {
      return video == o.video && store == o.store && config == o.config && level == o.level &&
             start == o.start && sound == o.sound && result == o.result;
    }
  };
  auto parse = [&](std::vector<std::string> words) {
    reset_start_state(game);
    words.insert(words.begin(), "burrowkin");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int result = parse_options(game, static_cast<int>(words.size()), argv.data());
    return State{video_flags, levels_file_name, config_file_name, game.run.level, start_level, sound_enabled, result};
  };
  const std::vector<std::string> pairs[][2] = {
      {{"--window"}, {"-w"}},
      {{"--stuck"}, {"-s"}},
      {{"--level", "125"}, {"-l", "125"}},
      {{"--level=125"}, {"-l125"}},
      {{"--config", "mine"}, {"-c", "mine"}},
      {{"--config=mine"}, {"-cmine"}},
      {{"-c", "--window"}, {"-c", "--window"}},   // a file name stays one
      {{"--window", "-q", "--level", "9", "--stuck"}, {"-wq", "-l9", "-s"}},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p[0][0]);
    EXPECT_TRUE(parse(p[0]) == parse(p[1]));
  }
  EXPECT_EQ(parse({"--window"}).video, 0u);
  EXPECT_EQ(parse({"-c", "--window"}).config, "--window");
  EXPECT_EQ(parse({"-c", "--window"}).video, uint32_t(SDL_FULLSCREEN));
}

}  // namespace
