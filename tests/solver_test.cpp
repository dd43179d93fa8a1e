// The solver, run through burrowkin-tool: small levels with known outcomes,
// and the movie it writes replaying to exactly the result it printed.
#include <gtest/gtest.h>

#include "tests/support/support.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

ToolRun tool(const std::vector<std::string>& args) {
  std::string cmd = "'" + burk_test::binary_dir() + "/burrowkin-tool'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " >tool.out 2>tool.err";
  int raw = system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, burk_test::read_file("tool.out"),
          burk_test::read_file("tool.err")};
}

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

// The value of key=... in a line of key=value pairs; empty when absent.
std::string field(const std::string& line, const std::string& key) {
  std::string padded = " " + line + " ";
  size_t at = padded.find(" " + key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  return padded.substr(at, padded.find(' ', at) - at);
}

class Solver : public ::testing::Test {
 protected:
  void SetUp() override { burk_test::enter_temp_dir("solver"); }
  void TearDown() override { burk_test::leave_temp_dir(); }
};

}  // namespace

TEST_F(Solver, SmallLevelsWithKnownOutcomes) {
  struct Case {
    const char* file;
    bool solvable;
    const char* penalties;   // of the run found
  } cases[] = {
      {"needs_dig.txt", true, "0"},
      {"needs_ladders.txt", true, "0"},
      // Passing costs the trapping penalty: there is no other way.
      {"needs_trap.txt", true, "1"},
      {"unsolvable.txt", false, ""},
  };
  int level = 0;
  for (const Case& c : cases) {
    level++;
    std::string n = std::to_string(level);
    std::string path = burk_test::source_dir() + "/tests/fixtures/" + c.file;
    ASSERT_EQ(tool({"import", n, path, "--store", "s.bkl"}).status, 0) << c.file;
    std::string before = burk_test::read_file("s.bkl");

    ToolRun s = tool({"solve", n, "--write", "--seconds", "60", "--store", "s.bkl"});
    std::string line = first_line(s.out);
    if (!c.solvable) {
      EXPECT_EQ(s.status, 1) << c.file;
      EXPECT_EQ(field(line, "outcome"), "unsolved") << line;
      EXPECT_EQ(burk_test::read_file("s.bkl"), before) << "an unsolved level keeps its store";
      continue;
    }
    ASSERT_EQ(s.status, 0) << c.file << ": " << s.out << s.err;
    EXPECT_EQ(field(line, "outcome"), "escaped") << line;
    EXPECT_EQ(field(line, "penalties"), c.penalties) << line;
    EXPECT_NE(field(line, "search_seconds"), "") << line;

    // The stored movie replays to the very line the solver printed.
    ToolRun r = tool({"replay", n, "--store", "s.bkl"});
    EXPECT_EQ(r.status, 0) << c.file;
    EXPECT_EQ(first_line(r.out), line.substr(0, line.find(" phase="))) << c.file;
    ToolRun list = tool({"list", "--store", "s.bkl"});
    EXPECT_NE(list.out.find("level=" + n + " objects=1"), std::string::npos);
  }
  ToolRun list = tool({"list", "--store", "s.bkl"});
  EXPECT_NE(list.out.find("name=\"solver\""), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("level=4 objects=1 enemies=0 hidden=0 flashing=0 movie=none"), std::string::npos);
}

TEST_F(Solver, WritesUnderTheGivenName) {
  std::string path = burk_test::source_dir() + "/tests/fixtures/needs_ladders.txt";
  ASSERT_EQ(tool({"import", "9", path, "--store", "s.bkl"}).status, 0);
  // Without --write nothing is stored.
  std::string before = burk_test::read_file("s.bkl");
  ASSERT_EQ(tool({"solve", "9", "--store", "s.bkl"}).status, 0);
  EXPECT_EQ(burk_test::read_file("s.bkl"), before);
  ASSERT_EQ(tool({"solve", "9", "--write", "--name", "Ann Designer", "--store", "s.bkl"}).status, 0);
  EXPECT_NE(tool({"list", "--store", "s.bkl"}).out.find("name=\"Ann Designer\""), std::string::npos);
  EXPECT_EQ(tool({"verify", "--store", "s.bkl"}).status, 0);
}
