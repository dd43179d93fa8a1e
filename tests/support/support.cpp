// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers shared by the tests.
#include "tests/support/support.h"

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <limits.h>

namespace burk_test {

static std::string saved_dir;

std::string enter_temp_dir(const char* tag) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) saved_dir = cwd;
  const char* base = getenv("TMPDIR");
  std::string templ = std::string(base ? base : "/tmp") + "/burk-" + tag + "-XXXXXX";
  std::string buf = templ;
  char* made = mkdtemp(&buf[0]);
  if (!made) return "";
  if (chdir(made) != 0) return "";
  return made;
}

void leave_temp_dir() {
  if (!saved_dir.empty() && chdir(saved_dir.c_str()) != 0) perror("chdir");
}

std::string source_dir() { return BURK_SOURCE_DIR; }
std::string binary_dir() { return BURK_BINARY_DIR; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << bytes;
  return bool(out);
}

static void put32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

std::string make_store(const std::vector<std::string>& records) {
  std::string s = "BURK";
  put32(s, uint32_t(records.size()));
  uint32_t at = uint32_t(8 + 8 * records.size());
  for (const std::string& r : records) {
    put32(s, r.empty() ? 0 : at);
    put32(s, uint32_t(r.size()));
    at += uint32_t(r.size());
  }
  for (const std::string& r : records) s += r;
  return s;
}

ToolRun run_tool(const std::vector<std::string>& args) {
  // The tool's player directory is ~/.burrowkin: a home of its own here, so
  // no test reads the files of whoever runs the suite.
  char here[PATH_MAX];
  std::string cmd = "HOME='" + std::string(getcwd(here, sizeof here) ? here : "/nonexistent") + "' '" +
                    binary_dir() + "/burrowkin-tool'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " >tool.out 2>tool.err";
  int raw = system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file("tool.out"), read_file("tool.err")};
}

}  // namespace burk_test
