// SPDX-License-Identifier: GPL-2.0-or-later
// The tool's command line: its options, its commands and their --help.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Args {
  std::string command;
  std::vector<std::string> positional;
  uint32_t given = 0;  // the OPT_ bits of the options on the command line
  std::string store;
  bool store_given = false;
  bool version = false;
  bool force = false;
  bool with_movie = false;
  bool designer = false;
  bool write = false;
  bool help = false;
  std::string name;
  bool name_given = false;
  double seconds = -1;
  int phase = -1;
  int beam = -1;
  long states = 0;
  int threads = 0;
  bool quiet = false;
  std::string save;
};

// The message and the exit status for a bad argument.
int usage_error(const char* format, const char* value);

// Digits only, ten at most: every range asked for fits.
bool parse_int(const std::string& text, long low, long high, long* out);

// One bit for each option, so that a command names the options it takes.
enum : uint32_t {
  OPT_HELP = 1u << 0,
  OPT_VERSION = 1u << 1,
  OPT_STORE = 1u << 2,
  OPT_FORCE = 1u << 3,
  OPT_WRITE = 1u << 4,
  OPT_NAME = 1u << 5,
  OPT_SECONDS = 1u << 6,
  OPT_PHASE = 1u << 7,
  OPT_SAVE = 1u << 8,
  OPT_BEAM = 1u << 9,
  OPT_STATES = 1u << 10,
  OPT_THREADS = 1u << 11,
  OPT_QUIET = 1u << 12,
  OPT_MOVIE = 1u << 13,
  OPT_DESIGNER = 1u << 14,
};
// Taken by every command.
constexpr uint32_t OPT_EVERY_COMMAND = OPT_HELP | OPT_VERSION | OPT_STORE;

// Options may stand anywhere after the command. Returns -1 to go on.
int parse_args(int argc, char** argv, Args* a);

struct Command {
  const char* name;
  int (*run)(const Args& a);
  uint32_t options;  // the OPT_ bits it takes besides OPT_EVERY_COMMAND
  const char* usage; // its lines of --help
};

const Command* find_command(const std::string& name);

// --help: the commands' lines, then the options every command takes.
void print_usage(FILE* out);

// Options that the command does not take are mistakes, not silently ignored.
// Gives -1 to go on, or the exit status.
int refuse_other_options(const Args& a, const Command& c);
