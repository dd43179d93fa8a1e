// SPDX-License-Identifier: GPL-2.0-or-later
// A preloaded library for the crash-safety tests: it counts the file system
// calls a program makes and, at the N-th, kills the program (as a crash or
// a power cut would), makes the call fail with EIO, or sends SIGTERM.
//   BURK_SHIM_AT=N             the call to act on (unset: only count)
//   BURK_SHIM_ACTION=kill|fail|term|pause
//   BURK_SHIM_PAUSED=path      pause: made when the program stops at the call
//   BURK_SHIM_RESUME=path      pause: the program goes on once this exists
//   BURK_SHIM_CALLS=a,b        count only these calls (default: all)
//   BURK_SHIM_COUNT_FILE=path  the number of calls counted, written at exit
//   BURK_SHIM_NOTE=path        the directories mkdtemp made, one a line
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long counted = 0;
bool pausing = false;   // the pause's own file calls are not counted

// Stands still before the call until the test says to go on (at most a
// minute), so another program can be run at exactly this point.
void pause_here() {
  const char* paused = getenv("BURK_SHIM_PAUSED");
  const char* resume = getenv("BURK_SHIM_RESUME");
  if (!paused || !resume) return;
  pausing = true;
  if (FILE* f = fopen(paused, "w")) fclose(f);
  for (int i = 0; i < 6000 && access(resume, F_OK) != 0; i++) usleep(10000);
  pausing = false;
}

bool wanted(const char* name) {
  const char* calls = getenv("BURK_SHIM_CALLS");
  if (!calls || !*calls) return true;
  size_t n = strlen(name);
  for (const char* p = calls; (p = strstr(p, name)) != nullptr; p += n)
    if ((p == calls || p[-1] == ',') && (p[n] == 0 || p[n] == ',')) return true;
  return false;
}

// True when this call is to fail; kills or signals the process itself.
bool step(const char* name) {
  if (pausing || !wanted(name)) return false;
  ++counted;
  const char* at = getenv("BURK_SHIM_AT");
  if (!at || atol(at) != counted) return false;
  const char* action = getenv("BURK_SHIM_ACTION");
  if (action && strcmp(action, "fail") == 0) return true;
  if (action && strcmp(action, "pause") == 0) {
    pause_here();
    return false;
  }
  if (action && strcmp(action, "term") == 0) {
    raise(SIGTERM);
    return false;
  }
  raise(SIGKILL);
  return false;
}

struct Report {
  ~Report() {
    const char* path = getenv("BURK_SHIM_COUNT_FILE");
    if (!path) return;
    FILE* f = fopen(path, "w");
    if (!f) return;
    fprintf(f, "%ld\n", counted);
    fclose(f);
  }
} report;

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int failed() {
  errno = EIO;
  return -1;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_t(va_arg(ap, int));
  va_end(ap);
  if (step("open")) return failed();
  return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_t(va_arg(ap, int));
  va_end(ap);
  if (step("open")) return failed();
  return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_t(va_arg(ap, int));
  va_end(ap);
  if (step("open")) return failed();
  return real<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
}
ssize_t read(int fd, void* b, size_t n) {
  if (step("read")) return failed();
  return real<ssize_t (*)(int, void*, size_t)>("read")(fd, b, n);
}
ssize_t write(int fd, const void* b, size_t n) {
  if (step("write")) return failed();
  return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, b, n);
}
ssize_t pwrite(int fd, const void* b, size_t n, off_t at) {
  if (step("write")) return failed();
  return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, b, n, at);
}
ssize_t pwrite64(int fd, const void* b, size_t n, off_t at) {
  if (step("write")) return failed();
  return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(fd, b, n, at);
}
off_t lseek(int fd, off_t at, int whence) {
  if (step("lseek")) return failed();
  return real<off_t (*)(int, off_t, int)>("lseek")(fd, at, whence);
}
off_t lseek64(int fd, off_t at, int whence) {
  if (step("lseek")) return failed();
  return real<off_t (*)(int, off_t, int)>("lseek64")(fd, at, whence);
}
int fsync(int fd) {
  if (step("fsync")) return failed();
  return real<int (*)(int)>("fsync")(fd);
}
int fchmod(int fd, mode_t mode) {
  if (step("fchmod")) return failed();
  return real<int (*)(int, mode_t)>("fchmod")(fd, mode);
}
int close(int fd) {
  bool fail = step("close");
  int r = real<int (*)(int)>("close")(fd);
  return fail ? failed() : r;
}
int rename(const char* from, const char* to) {
  if (step("rename")) return failed();
  return real<int (*)(const char*, const char*)>("rename")(from, to);
}
int unlink(const char* path) {
  if (step("unlink")) return failed();
  return real<int (*)(const char*)>("unlink")(path);
}
int rmdir(const char* path) {
  if (step("rmdir")) return failed();
  return real<int (*)(const char*)>("rmdir")(path);
}
char* mkdtemp(char* pattern) {
  char* made = real<char* (*)(char*)>("mkdtemp")(pattern);
  if (made) {
    if (const char* note = getenv("BURK_SHIM_NOTE")) {
      FILE* f = fopen(note, "a");
      if (f) {
        fprintf(f, "%s\n", made);
        fclose(f);
      }
    }
  }
  if (step("mkdtemp")) {
    errno = EIO;
    return nullptr;
  }
  return made;
}

}  // extern "C"
