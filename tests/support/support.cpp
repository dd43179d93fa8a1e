// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers shared by the tests.
#include "tests/support/support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <limits.h>
#include <ftw.h>

namespace burk_test {

// Gives tests a scratch working directory, byte-exact file helpers and ways to run the built
// programs. enter_temp_dir and leave_temp_dir share saved_dir and made_dir, which hold one
// directory at a time, so the calls must be paired and not nested. A program runs to its end in
// run_tool, through a pipe with start_program and then finish_program, or in the background with
// shimmed_tool_started. The waiting functions poll with short sleeps and a time limit, so a stuck
// program cannot hang the suite.
static std::string saved_dir;
// Empty while there is nothing to remove.
static std::string made_dir;

std::string enter_temp_dir(const char* tag) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) saved_dir = cwd;
  const char* base = getenv("TMPDIR");
  std::string templ = std::string(base ? base : "/tmp") + "/burk-" + tag + "-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer.
  std::string buf = templ;
  char* made = mkdtemp(&buf[0]);
  if (!made) return "";
  // Recorded before the chdir, so leave_temp_dir can remove the directory even if entering it
  // fails.
  made_dir = made;
  if (chdir(made) != 0) return "";
  return made;
}

// remove takes both files and emptied directories; a nonzero result ends the walk at the first
// failure.
static int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void leave_temp_dir() {
  // Going back comes first: made_dir is relative if TMPDIR is, and then resolves only from the old
  // directory.
  if (!saved_dir.empty() && chdir(saved_dir.c_str()) != 0) perror("chdir");
  // Deepest first and never through a link, so only what the test made goes.
  if (!made_dir.empty() && nftw(made_dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0) perror(made_dir.c_str());
  made_dir.clear();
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

// Most significant byte first, as the store's header and directory need.
static void put32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

std::string make_store(const std::vector<std::string>& records) {
  std::string s = "BURK";
  put32(s, uint32_t(records.size()));
  // Data starts after the 8-byte header and 8 bytes per record: records of 3 and 5 bytes get
  // offsets 24 and 27. An empty record is written as offset 0, size 0 and moves nothing.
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
  // The quotes keep spaces and shell characters literal, so an argument must not contain a single
  // quote itself.
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " >tool.out 2>tool.err";
  int raw = system(cmd.c_str());
  // A status of -1 means that the shell did not exit normally.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file("tool.out"), read_file("tool.err")};
}

Child start_program(const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, -1};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails; _exit skips the exit handlers and buffered output copied from
    // the test process.
    _exit(127);
  }
  // With the parent's copy of the write end closed, the read end reports end of file once the
  // child's side is closed.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return {-1, -1};
  }
  return {pid, fds[0]};
}

static long now_ms() {
  // The monotonic clock keeps deadlines unaffected by changes to the system time.
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int finish_program(Child c, std::string* out, int seconds) {
  if (c.pid <= 0) return -1;
  // One deadline covers both reading the output and waiting for the exit.
  const long deadline = now_ms() + 1000L * seconds;
  bool killed = false;
  char buffer[4096];
  for (;;) {
    long left = deadline - now_ms();
    if (left <= 0) {
      // Whatever it does, a test waits no longer.
      kill(c.pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{c.out, POLLIN, 0};
    int ready = poll(&p, 1, int(left));
    if (ready < 0 && errno != EINTR) break;
    // A timeout or an interrupted poll goes round again, where the deadline is checked.
    if (ready <= 0) continue;
    ssize_t n = read(c.out, buffer, sizeof buffer);
    if (n <= 0) break;
    out->append(buffer, size_t(n));
  }
  close(c.out);
  int status = 0;
  // Output closed: the program is ending; give it the rest of its time.
  while (!killed) {
    // A program can close its output and run on, so this wait must not block.
    pid_t done = waitpid(c.pid, &status, WNOHANG);
    if (done == c.pid) break;
    if (done < 0) return -1;
    if (now_ms() >= deadline) {
      kill(c.pid, SIGKILL);
      killed = true;
      break;
    }
    usleep(10000);
  }
  // After SIGKILL a blocking wait is short and reaps the child; the result is then normally 1000 +
  // 9.
  if (killed) waitpid(c.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// The caught-signal mask is the "SigCgt:" line of /proc/<pid>/status, in hex.
static bool catches(int pid, int signal) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", pid);
  FILE* f = fopen(path, "r");
  if (!f) return false;
  char line[256];
  unsigned long long mask = 0;
  bool found = false;
  while (!found && fgets(line, sizeof line, f)) found = sscanf(line, "SigCgt: %llx", &mask) == 1;
  fclose(f);
  // Signal n is bit n - 1: SIGTERM, 15, is bit 14, mask 0x4000.
  return found && signal >= 1 && signal <= 64 && (mask >> (signal - 1) & 1) != 0;
}

bool await_handler(int pid, int signal, int seconds) {
  const long deadline = now_ms() + 1000L * seconds;
  while (!catches(pid, signal)) {
    if (now_ms() >= deadline || kill(pid, 0) != 0) return false;
    usleep(10000);
  }
  return true;
}

// The same in the background, for a test that runs a second writer beside it.
int shimmed_tool_started(const std::string& shim, const std::vector<std::string>& args, const char* out) {
  const char* asan = getenv("ASAN_OPTIONS");
  // exec lets env and then the tool replace the shell, so the returned pid is the tool's own. shim
  // stays unquoted so that it can hold several settings. The caller's ASAN_OPTIONS are kept, and
  // the link-order check is turned off because AddressSanitizer otherwise objects to a library
  // preloaded ahead of its runtime.
  std::string cmd = "exec env " + shim + " 'ASAN_OPTIONS=" + std::string(asan ? asan : "") +
                    ":verify_asan_link_order=0' 'LD_PRELOAD=" + BURK_SYSCALL_SHIM + "' '" + binary_dir() +
                    "/burrowkin-tool'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += std::string(" >") + out + " 2>&1 </dev/null";
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Its exit status (-1 for a signal), waiting at most a minute.
int finished(int pid) {
  int raw = 0;
  // 6000 turns of 10 ms make the minute; after that the program is killed and -2 marks the
  // timeout.
  for (int i = 0; i < 6000; i++) {
    if (waitpid(pid, &raw, WNOHANG) == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &raw, 0);
  return -2;
}

// True once the file exists, or false when the program ended first.
bool appears(const std::string& path, int pid) {
  for (int i = 0; i < 6000; i++) {
    // The file is looked for before the program's state, so one made by a program that has since
    // ended still counts.
    if (access(path.c_str(), F_OK) == 0) return true;
    int raw;
    if (waitpid(pid, &raw, WNOHANG) == pid) {
      // Ended without stopping: keep its status for finished().
      (void)raw;
      return false;
    }
    usleep(10000);
  }
  // Also false when the minute runs out, with the program still running.
  return false;
}

}  // namespace burk_test
