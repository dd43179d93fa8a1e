// SPDX-License-Identifier: GPL-2.0-or-later
// Any file at all: the reader reads it or gives one of its three messages,
// and what it reads fits its buffers.
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "media/ilbm_read.h"

// The input goes into a file that is unlinked at once and read back through
// /proc, so a crash leaves nothing behind.
static int input_fd = -1;
static char path[64];

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char name[64];
  snprintf(name, sizeof name, "%s/burk-fuzz-XXXXXX", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
  input_fd = mkstemp(name);
  if (input_fd < 0) {
    perror("mkstemp");
    abort();
  }
  unlink(name);
  snprintf(path, sizeof path, "/proc/self/fd/%d", input_fd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ftruncate(input_fd, 0) != 0) abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = pwrite(input_fd, data + done, size - done, off_t(done));
    if (n <= 0) abort();
    done += size_t(n);
  }

  const IlbmRead result = read_ilbm_path(path);
  const char* message = ilbm_read_message();
  if (result != IlbmRead::OK && message != ilbm_fault && message != ilbm_read_text(result)) abort();
  if (result == IlbmRead::REFUSED && message != ilbm_fault) abort();
  if (message == ilbm_fault) {
    // One whole line.
    size_t n = strlen(ilbm_fault);
    if (n < 2 || ilbm_fault[n - 1] != '\n' || memchr(ilbm_fault, '\n', n - 1)) abort();
  }
  if (result == IlbmRead::OK) {
    int w = picture_width(), h = picture_height();
    if (w < 0 || w > 1024 || long(w) * h > PICTURE_BYTES) abort();
    // Both ends of the buffer, so ASan sees it is all there.
    volatile uint8_t ends = picture_buffer[0] ^ picture_buffer[PICTURE_BYTES - 1];
    (void)ends;
  }
  return 0;
}
