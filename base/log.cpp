// SPDX-License-Identifier: GPL-2.0-or-later
// The log, BURKINFO.LOG in the working directory.
#include "base/log.h"
#include "base/safe_files.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// --- Log -----------------------------------------------------------------------

static int log_fd = -1;
static bool log_disabled = false;
static bool log_refused = false;

// The log is emptied by the first message of a run: our own old log is
// removed and a new one created exclusively, so a link or a FIFO put in its
// place is never written through.
static int open_log() {
  const char* name = "BURKINFO.LOG";
  FileStatus status = FileStatus::OK;
  int fd = create_new_file(name, 0644, &status);
  if (fd < 0 && status == FileStatus::IN_WAY) {
    struct stat st;
    if (lstat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
        unlink(name) == 0)
      fd = create_new_file(name, 0644, &status);
  }
  if (fd < 0 && status == FileStatus::IN_WAY && !log_refused) {
    log_refused = true;
    fprintf(stderr, "BURKINFO.LOG is a link, a FIFO or another's file; the log is not written\n");
  }
  return fd;
}

void log_message(const char* format, ...) {
  if (log_disabled) return;
  if (log_fd < 0) log_fd = open_log();
  if (log_fd < 0) return;
  char line[LOG_LINE_SIZE];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  if (size_t(n) >= sizeof line) {
    // Say that it was cut rather than end a path somewhere in the middle.
    n = int(sizeof line) - 1;
    memcpy(line + n - 4, "...\n", 4);
  } else if (n == 0 || line[n - 1] != '\n') {
    // Every message is a whole line, so the next never runs on from it.
    if (size_t(n) + 1 >= sizeof line) n--;
    line[n++] = '\n';
  }
  if (write(log_fd, line, size_t(n)) < 0) return;
}

void close_log() {
  if (log_fd >= 0) close(log_fd);
  log_fd = -1;
}

void disable_log() {
  close_log();
  log_disabled = true;
}

void report_refused_file(const char* path, FileStatus status) {
  fprintf(stderr, "burrowkin: %s %s; it is not used\n", path, file_status_text(status));
  log_message("%s %s; it is not used\n", path, file_status_text(status));
}
