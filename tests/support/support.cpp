// Helpers shared by the tests.
#include "tests/support/support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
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

}  // namespace burk_test
