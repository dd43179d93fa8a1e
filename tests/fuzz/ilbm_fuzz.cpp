// Any file at all: the reader reads it or gives one of its three messages,
// and what it reads fits its buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "media/ilbm_read.h"

static char path[64];

static void remove_file() { unlink(path); }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Memory-backed when there is one: the file is rewritten for every input.
  snprintf(path, sizeof path, "%s/burk-fuzz-XXXXXX", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
  int fd = mkstemp(path);
  if (fd < 0) {
    perror("mkstemp");
    abort();
  }
  close(fd);
  atexit(remove_file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = open(path, O_WRONLY | O_TRUNC);
  if (fd < 0) abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) abort();
    done += size_t(n);
  }
  close(fd);

  const char* result = read_ilbm_path(path);
  if (result && result != ILBM_NOT_IFF && result != ILBM_CANNOT_OPEN && result != ILBM_NO_MEMORY) abort();
  if (!result) {
    int w = picture_width(), h = picture_height();
    if (w < 0 || w > 1024 || long((w + 7) / 8) * 8 * h > PICTURE_BYTES) abort();
    // Both ends of the buffer, so ASan sees it is all there.
    volatile uint8_t ends = picture_buffer[0] ^ picture_buffer[PICTURE_BYTES - 1];
    (void)ends;
  }
  return 0;
}
