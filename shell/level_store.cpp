// SPDX-License-Identifier: GPL-2.0-or-later
// The level store: one record file holding every layout and movie.
//
// Reads open, seek and close the file per request. A write copies the store
// into levels.new with the record replaced and then renames that over the
// store, so a crash at any moment leaves either the old or the new store
// under its name, never none.
#include "shell/level_store.h"
#include "shell/user_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr int CHUNK = 1024;
constexpr int64_t LARGEST_OFFSET = 0x7fffffff;   // numbers are compared as signed

// A write holds the whole directory on the stack.
static_assert(8 * STORE_RECORDS <= 8 * 1024, "directory table too large for the stack");

static uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Reads until n bytes arrived or the file ends; -1 on a read error.
static int read_full(int fd, uint8_t* buffer, int n) {
  int got = 0;
  while (got < n) {
    ssize_t r = read(fd, buffer + got, size_t(n - got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += int(r);
  }
  return got;
}

static bool write_full(int fd, const uint8_t* data, int n) {
  int put = 0;
  while (put < n) {
    ssize_t w = write(fd, data + put, size_t(n - put));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    put += int(w);
  }
  return true;
}

bool write_be32(int fd, uint32_t value) {
  uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  return write_full(fd, b, 4);
}

// Header checks shared by both operations: the magic, then a count and
// directory that fit the file. Gives the count, or a negative code.
static int check_header(int fd, int64_t* file_size) {
  uint8_t header[8];
  if (read_full(fd, header, 8) != 8) return STORE_SHORT_HEADER;
  if (memcmp(header, "BURK", 4) != 0) return STORE_BAD_MAGIC;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size > LARGEST_OFFSET) return STORE_DAMAGED;
  int32_t count = int32_t(be32(header + 4));
  if (count < 0 || count > STORE_RECORDS) return STORE_DAMAGED;
  if (8 + 8 * int64_t(count) > st.st_size) return STORE_DAMAGED;
  *file_size = st.st_size;
  return count;
}

// A present record must lie between the directory's end and the file's end.
static bool entry_fits(int32_t offset, int32_t length, int count, int64_t file_size) {
  if (offset == 0) return true;
  if (length < 0 || offset < 8 + 8 * count) return false;
  return int64_t(offset) + length <= file_size;
}

int read_record(int index, uint8_t* buffer, int max_length) {
  if (index < 0) return STORE_BAD_INDEX;
  int fd = open(levels_path, O_RDONLY);
  if (fd < 0) return STORE_CANNOT_OPEN;
  int64_t file_size = 0;
  int count = check_header(fd, &file_size);
  if (count < 0 || index >= count) {
    close(fd);
    return count < 0 ? count : 0;
  }
  uint8_t entry[8];
  if (lseek(fd, 8 + 8 * off_t(index), SEEK_SET) < 0 || read_full(fd, entry, 8) != 8) {
    close(fd);
    return STORE_DAMAGED;
  }
  int32_t offset = int32_t(be32(entry));
  int32_t length = int32_t(be32(entry + 4));
  if (!entry_fits(offset, length, count, file_size)) {
    close(fd);
    return STORE_DAMAGED;
  }
  int n = max_length < length ? max_length : length;
  if (offset == 0 || n <= 0) {
    close(fd);
    return 0;
  }
  int got = -1;
  if (lseek(fd, offset, SEEK_SET) >= 0) got = read_full(fd, buffer, n);
  close(fd);
  return got < 0 ? STORE_IO_ERROR : got;
}

// Every present record inside the file and none overlapping another, or the
// rewrite would shift bytes that belong to someone else.
static bool directory_sound(const int32_t* dir, int count, int64_t file_size) {
  for (int i = 0; i < count; i++) {
    int32_t off = dir[2 * i], len = dir[2 * i + 1];
    if (!entry_fits(off, len, count, file_size)) return false;
    if (off == 0 || len == 0) continue;
    for (int j = i + 1; j < count; j++) {
      int32_t o2 = dir[2 * j], l2 = dir[2 * j + 1];
      if (o2 == 0 || l2 == 0) continue;
      if (int64_t(off) < int64_t(o2) + l2 && int64_t(o2) < int64_t(off) + len) return false;
    }
  }
  return true;
}

static bool copy_bytes(int from, int to, int64_t n) {
  uint8_t chunk[CHUNK];
  while (n > 0) {
    int want = n < CHUNK ? int(n) : CHUNK;
    if (read_full(from, chunk, want) != want || !write_full(to, chunk, want)) return false;
    n -= want;
  }
  return true;
}

// Copies to the end of the store; adds what was copied to *position.
static bool copy_rest(int from, int to, int64_t* position) {
  uint8_t chunk[CHUNK];
  for (;;) {
    int got = read_full(from, chunk, CHUNK);
    if (got < 0) return false;
    if (got == 0) return true;
    if (!write_full(to, chunk, got)) return false;
    *position += got;
  }
}

// So the rename itself survives a power cut.
static void flush_store_directory() {
  char dir[PATH_SIZE];
  snprintf(dir, sizeof dir, "%s", levels_path);
  char* slash = strrchr(dir, '/');
  if (slash == dir) slash[1] = 0;
  else if (slash) *slash = 0;
  else snprintf(dir, sizeof dir, ".");
  int fd = open(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The rewrite proper, steps after the temporary file exists. False on any
// failed read, write, seek, flush or close.
static bool rewrite(int store, int temp, int count, int32_t* dir, int index, const uint8_t* data,
                    int length) {
  int new_count = count > index + 1 ? count : index + 1;
  for (int i = count; i < new_count; i++) dir[2 * i] = dir[2 * i + 1] = 0;
  int32_t old_offset = dir[2 * index];
  int32_t old_length = dir[2 * index + 1];
  if (old_offset != 0) {
    for (int i = 0; i < new_count; i++)
      if (dir[2 * i] > old_offset) dir[2 * i] -= old_length;
  }
  int32_t growth = 8 * (new_count - count);
  if (growth != 0) {
    for (int i = 0; i < new_count; i++)
      if (dir[2 * i] != 0) dir[2 * i] += growth;
  }
  if (!write_full(temp, reinterpret_cast<const uint8_t*>("BURK"), 4)) return false;
  if (!write_be32(temp, uint32_t(new_count))) return false;
  dir[2 * index] = 0;
  dir[2 * index + 1] = length;
  for (int i = 0; i < 2 * new_count; i++)
    if (!write_be32(temp, uint32_t(dir[i]))) return false;

  int64_t position = 8 + 8 * int64_t(new_count);
  if (old_offset != 0) {
    int64_t before = int64_t(old_offset) - (8 + 8 * int64_t(count));
    if (!copy_bytes(store, temp, before)) return false;
    position += before;
    if (lseek(store, old_length, SEEK_CUR) < 0) return false;
  }
  if (!copy_rest(store, temp, &position)) return false;
  if (length != 0) {
    if (position > LARGEST_OFFSET - length) return false;
    if (!write_full(temp, data, length)) return false;
    if (lseek(temp, 8 + 8 * off_t(index), SEEK_SET) < 0) return false;
    if (!write_be32(temp, uint32_t(position))) return false;
  }
  return fsync(temp) == 0;
}

int write_record(int index, const uint8_t* data, int length) {
  if (index < 0 || index >= STORE_RECORDS) return STORE_BAD_INDEX;
  if (length < 0 || (length > 0 && !data)) return STORE_BAD_LENGTH;
  int store = open(levels_path, O_RDONLY);
  if (store < 0) return STORE_CANNOT_OPEN_FOR_WRITE;
  int64_t file_size = 0;
  int count = check_header(store, &file_size);
  if (count < 0) {
    close(store);
    return count;
  }
  uint8_t raw[8 * STORE_RECORDS];
  int32_t dir[2 * STORE_RECORDS];
  if (read_full(store, raw, 8 * count) != 8 * count) {
    close(store);
    return STORE_DAMAGED;
  }
  for (int i = 0; i < 2 * count; i++) dir[i] = int32_t(be32(raw + 4 * i));
  if (!directory_sound(dir, count, file_size)) {
    close(store);
    return STORE_DAMAGED;
  }

  int temp = open(levels_temp_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (temp < 0) {
    close(store);
    return STORE_CANNOT_CREATE_TEMP;
  }
  struct stat st;
  bool temp_is_file = fstat(temp, &st) == 0 && S_ISREG(st.st_mode);
  bool ok = rewrite(store, temp, count, dir, index, data, length);
  close(store);
  if (close(temp) != 0) ok = false;
  if (!ok) {
    // The store was only read; the half-written copy is of no use.
    if (temp_is_file) unlink(levels_temp_path);
    return STORE_IO_ERROR;
  }

  log_message("trying to rename %s to %s\n", levels_temp_path, levels_path);
  int result = rename(levels_temp_path, levels_path);
  if (result != 0) {
    log_message("Error renaming %s to %s code was %d", levels_temp_path, levels_path, result);
    if (temp_is_file) unlink(levels_temp_path);
    return STORE_CANNOT_OPEN;
  }
  flush_store_directory();
  note_file_written();
  return 0;
}
