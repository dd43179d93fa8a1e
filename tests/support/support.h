// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers shared by the tests: temporary directories, fixtures, running the game.
#pragma once
#include <string>
#include <vector>

namespace burk_test {

// Makes a fresh empty directory under the system temp directory, chdirs
// into it and returns its path. leave_temp_dir() restores the previous
// working directory and removes the directory with all it holds.
std::string enter_temp_dir(const char* tag);
void leave_temp_dir();

std::string source_dir();   // the repository
std::string binary_dir();   // the build directory

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& bytes);

// A level store file holding the given records in order (empty = absent),
// with the data packed right after the directory.
std::string make_store(const std::vector<std::string>& records);

// burrowkin-tool run in the current directory (also its HOME), its output
// kept in files.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};
ToolRun run_tool(const std::vector<std::string>& args);

// A program started in the current directory with the dummy SDL drivers and
// its standard output on a pipe.
struct Child {
  int pid;
  int out;
};
Child start_program(const std::string& program, const std::vector<std::string>& args);
// Reads the rest of its standard output and waits for it to end, for at most
// the given seconds in all; one still running then is killed. Returns its exit
// status, or 1000 + the signal that ended it.
int finish_program(Child child, std::string* out, int seconds);
// Waits until the process has a handler for the signal (SDL's start-up
// installs one for SIGTERM); false if it ended or had none within the seconds.
bool await_handler(int pid, int signal, int seconds);

// burrowkin-tool under the syscall shim (shim holds the BURK_SHIM_*
// settings) in the background, its output in the file out; its pid.
int shimmed_tool_started(const std::string& shim, const std::vector<std::string>& args, const char* out);
// Its exit status (-1 for a signal), waiting at most a minute.
int finished(int pid);
// True once the file exists; false when the program ended first.
bool appears(const std::string& path, int pid);

}  // namespace burk_test
