// SPDX-License-Identifier: GPL-2.0-or-later
// The level store: one record file holding every layout and movie.
//
// A read opens the file, checks its directory and reads the record; a
// reader kept open (StoreReader) reads many records after one check. A write copies the store
// into levels.new with the changed records left out and their new copies
// appended, then renames that over the store: a crash at any moment leaves
// the old or the new store under its name, whole, never a mix.
#include "shell/level_store.h"
#include "play/field.h"
#include "shell/movie.h"
#include "base/log.h"
#include "base/safe_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>


// Reads and rewrites a file made of "BURK", a big-endian entry count, one offset and length pair
// per entry, then the record bytes. Reads, checks and writes all pass check_directory before any
// entry is used. A write goes from write_records, which validates the changes and takes the lock,
// through write_records_locked to rewrite, which fills the temporary file that then replaces the
// store. Readers take no lock: an open descriptor keeps showing the file it was opened on. The
// paths in LevelStore must be set by name_store or name_store_files first, and its lock_depth lets
// locked calls nest.
constexpr int CHUNK = 1024;
// The directories and tables read while checking or writing are each
// thread's own scratch (thread_local): two games store side by side.

static_assert(STORE_LARGEST_SIZE == 8 + 8 * STORE_RECORDS + int64_t(STORE_RECORDS) * MOVIE_CAPACITY,
              "the largest store holds a whole movie in every record");
// The largest store is 3299208 bytes, and a full directory's growth adds 6400 more, so the int32_t
// casts of offsets in rewrite and write_new_store lose nothing. Raising the record count or the
// movie size must keep this true.
static_assert(STORE_LARGEST_SIZE + 8 * STORE_RECORDS < 0x7fffffff, "offsets stay positive signed numbers");

// The switch has no default, so a compiler can warn when a new status lacks its text. The return
// after it serves numbers that store_status_of turned into a StoreStatus without their being one
// of the named values.
const char* store_status_text(StoreStatus status) {
  switch (status) {
    case StoreStatus::OK: return "no fault";
    case StoreStatus::CANNOT_OPEN: return "the level store cannot be opened, or the new copy could not take its place";
    case StoreStatus::SHORT_HEADER: return "the level store is shorter than its header";
    case StoreStatus::BAD_MAGIC: return "the level store does not begin with \"BURK\"";
    case StoreStatus::CANNOT_OPEN_FOR_WRITE: return "the level store cannot be opened";
    case StoreStatus::BAD_INDEX: return "no such record (records are 0 to 799)";
    case StoreStatus::CANNOT_CREATE_TEMP: return "the temporary file levels.new cannot be created next to the store";
    case StoreStatus::DAMAGED: return "the level store is damaged";
    case StoreStatus::BAD_LENGTH: return "the record's length is negative or the store would grow too large";
    case StoreStatus::READ_ONLY: return "the level store is read-only";
    case StoreStatus::NOT_REGULAR: return "the level store is not a regular file (a link, a FIFO, a device or a directory)";
    case StoreStatus::TEMP_IN_WAY:
      return "levels.new next to the store is a link, a FIFO or another's file; remove it by hand";
    case StoreStatus::BUSY: return "the level store is busy: another program is writing it; try again";
    case StoreStatus::IO_ERROR: return "a read or write failed during the rewrite (disk full?)";
  }
  return "unknown fault";
}

// Each byte is widened to uint32_t before its shift, since a top byte of 0x80 or more shifted as
// an int would reach the sign bit. Bytes 00 00 01 2c give 256 + 44 = 300.
static uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

static void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

bool write_be32(int fd, uint32_t value) {
  uint8_t b[4];
  put_be32(b, value);
  return write_all(fd, b, 4);
}

using Directory = StoreDirectory;

// A null why or a size of 0 makes this silent, which is how the write path and the reader use the
// check. The format may hold at most two %d; arguments it doesn't use are ignored.
static void say_fault(char* why, size_t why_size, const char* format, int a = 0, int b = 0) {
  if (why && why_size) snprintf(why, why_size, format, a, b);
}

// The one check of a store's directory, for reads, writes and the tool.
static StoreStatus check_directory(int fd, Directory* d, char* why, size_t why_size) {
  // Reads from the descriptor's current position, so fd must be freshly opened. On success it has
  // consumed exactly 8 + 8 * count bytes and stands at the first data byte. The contents of d
  // count only when the result is OK, because a fault can return with d half filled.
  uint8_t header[8];
  if (read_all(fd, header, 8) != 8) {
    say_fault(why, why_size, "it is shorter than its header");
    return StoreStatus::SHORT_HEADER;
  }
  if (memcmp(header, "BURK", 4) != 0) {
    say_fault(why, why_size, "it does not begin with \"BURK\"");
    return StoreStatus::BAD_MAGIC;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size > STORE_LARGEST_SIZE) {
    say_fault(why, why_size, "it is far larger than any level store");
    return StoreStatus::DAMAGED;
  }
  int32_t count = int32_t(be32(header + 4));
  // Read as signed, a count of ffffffff becomes -1 and is refused. The upper bound is also what
  // keeps raw, present and d->entry from being overrun below.
  if (count < 0 || count > STORE_RECORDS) {
    say_fault(why, why_size, "its directory has %d entries (at most 800)", count);
    return StoreStatus::DAMAGED;
  }
  int64_t data_start = 8 + 8 * int64_t(count);
  uint8_t raw[8 * STORE_RECORDS];
  if (data_start > st.st_size || read_all(fd, raw, size_t(8 * count)) != 8 * count) {
    say_fault(why, why_size, "its directory runs past the end of the file");
    return StoreStatus::DAMAGED;
  }
  d->count = count;
  d->file_size = st.st_size;

  struct Extent {
    int32_t offset, length, index;
  };
  Extent present[STORE_RECORDS];
  int n = 0;
  for (int i = 0; i < count; i++) {
    int32_t offset = int32_t(be32(raw + 8 * i)), length = int32_t(be32(raw + 8 * i + 4));
    d->entry[2 * i] = offset;
    d->entry[2 * i + 1] = length;
    // Offset 0 marks an absent record. Its length is not checked at all, so code using the
    // directory must test the offset before it relies on the length.
    if (offset == 0) continue;
    // The sum is taken in 64 bits, because two large 32-bit values would overflow and could slip
    // under the file size. A negative offset fails the first test, since data_start is at least 8.
    if (offset < data_start || length < 0 || int64_t(offset) + length > st.st_size) {
      say_fault(why, why_size, "record %d lies outside the data of the file", i);
      return StoreStatus::DAMAGED;
    }
    present[n++] = {offset, length, i};
  }
  // In file order, an empty entry before a record at the same place.
  std::sort(present, present + n, [](const Extent& x, const Extent& y) {
    return x.offset != y.offset ? x.offset < y.offset : x.length < y.length;
  });
  int64_t end = 0;    // end of the records so far
  int last = -1;      // the record reaching there
  for (int k = 0; k < n; k++) {
    const Extent& e = present[k];
    // Touching is allowed: after a record at 100 of length 50, end is 150, so one at 150 passes
    // and one at 149 overlaps. An empty entry at 100 passes too, as it sorts before the record
    // there. Empty entries never move end, so last names a record with bytes whenever this test
    // succeeds.
    if (e.offset < end) {
      if (e.length > 0) say_fault(why, why_size, "records %d and %d overlap", present[last].index, e.index);
      else say_fault(why, why_size, "the empty record %d points inside record %d", e.index, present[last].index);
      return StoreStatus::DAMAGED;
    }
    if (e.length > 0) {
      end = int64_t(e.offset) + e.length;
      last = k;
    }
  }
  return StoreStatus::OK;
}

// why is written only when a fault is found; after OK it still holds whatever the caller had in
// it.
StoreStatus check_store(const char* path, char* why, size_t why_size) {
  FileStatus status = FileStatus::OK;
  int fd = open_regular(path, &status);
  if (fd < 0) {
    say_fault(why, why_size, status == FileStatus::NOT_REGULAR ? "it is not a regular file (a FIFO, a device or a directory)"
                                                  : "it cannot be opened");
    return status == FileStatus::NOT_REGULAR ? StoreStatus::NOT_REGULAR : StoreStatus::CANNOT_OPEN;
  }
  static thread_local Directory d;
  const StoreStatus result = check_directory(fd, &d, why, why_size);
  close(fd);
  return result;
}

// After any failure reader->fd is negative, so reader_record then answers CANNOT_OPEN and a
// further close_store_reader does nothing.
StoreStatus open_store_reader(StoreReader* reader, const char* path) {
  FileStatus status = FileStatus::OK;
  reader->fd = open_regular(path, &status);
  if (reader->fd < 0) return status == FileStatus::NOT_REGULAR ? StoreStatus::NOT_REGULAR : StoreStatus::CANNOT_OPEN;
  const StoreStatus result = check_directory(reader->fd, &reader->directory, nullptr, 0);
  if (result != StoreStatus::OK) close_store_reader(reader);
  return result;
}

void close_store_reader(StoreReader* reader) {
  if (reader->fd >= 0) close(reader->fd);
  reader->fd = -1;
}

// An index past the directory's count is an absent record and gives 0, while a negative one is an
// error. Reading with pread leaves the file position alone, so records can be read in any order
// from one const reader.
int reader_record(const StoreReader& reader, int index, uint8_t* buffer, int max_length) {
  const Directory& d = reader.directory;
  if (index < 0) return int(StoreStatus::BAD_INDEX);
  if (reader.fd < 0) return int(StoreStatus::CANNOT_OPEN);
  if (index >= d.count) return 0;
  int32_t offset = d.entry[2 * index];
  int32_t length = d.entry[2 * index + 1];
  // A record longer than the buffer is cut to max_length without an error: a 180-byte layout read
  // with max_length 1 gives 1. A caller needing the whole record must offer room for it.
  int n = max_length < length ? max_length : length;
  if (offset == 0 || n <= 0) return 0;
  int got = 0;
  while (got < n) {
    ssize_t r = pread(reader.fd, buffer + got, size_t(n - got), off_t(offset) + got);
    if (r < 0 && errno == EINTR) continue;
    // An end of file here means the file shrank after its directory was checked. The partial read
    // then becomes IO_ERROR rather than a short length, which a caller could take for a shorter
    // record.
    if (r <= 0) break;
    got += int(r);
  }
  // The directory said the file holds the whole record.
  return got == n ? got : int(StoreStatus::IO_ERROR);
}

// Sizes and offsets are settled before the first write, so a bad index or length returns false
// with fd untouched. A failed write leaves a partial store in fd for the caller to discard.
bool write_new_store(int fd, const StoreChange* records, int count) {
  int entries = 0;
  int64_t size = 0;
  for (int c = 0; c < count; c++) {
    if (records[c].index < 0 || records[c].index >= STORE_RECORDS || records[c].length < 0) return false;
    // The directory reaches the highest index given, even one of length 0. Record 0 of 180 bytes
    // and record 2 of 10 make 3 entries: data starts at 8 + 24 = 32, and the offsets are 32, 0 and
    // 212.
    entries = std::max(entries, records[c].index + 1);
    size += records[c].length;
  }
  if (8 + 8 * int64_t(entries) + size > STORE_LARGEST_SIZE) return false;
  static thread_local int32_t offset[STORE_RECORDS], length[STORE_RECORDS];
  std::fill(offset, offset + STORE_RECORDS, 0);
  std::fill(length, length + STORE_RECORDS, 0);
  int64_t at = 8 + 8 * int64_t(entries);
  for (int c = 0; c < count; c++) {
    if (records[c].length == 0) continue;
    offset[records[c].index] = int32_t(at);
    length[records[c].index] = records[c].length;
    at += records[c].length;
  }
  bool ok = write_all(fd, "BURK", 4) && write_be32(fd, uint32_t(entries));
  for (int i = 0; ok && i < entries; i++) ok = write_be32(fd, uint32_t(offset[i])) && write_be32(fd, uint32_t(length[i]));
  for (int c = 0; ok && c < count; c++)
    if (records[c].length > 0) ok = write_all(fd, records[c].data, size_t(records[c].length));
  return ok;
}

// Begins at the end of the directory, so a store with no records gives 8 + 8 * count rather than
// 0. The maximum over all present entries is needed because directory order need not be file
// order.
int64_t store_records_end(const char* path) {
  FileStatus status = FileStatus::OK;
  int fd = open_regular(path, &status);
  if (fd < 0) return int(status == FileStatus::NOT_REGULAR ? StoreStatus::NOT_REGULAR : StoreStatus::CANNOT_OPEN);
  static thread_local Directory d;
  const StoreStatus result = check_directory(fd, &d, nullptr, 0);
  close(fd);
  if (result != StoreStatus::OK) return int(result);
  int64_t end = 8 + 8 * int64_t(d.count);
  for (int i = 0; i < d.count; i++)
    if (d.entry[2 * i] != 0) end = std::max(end, int64_t(d.entry[2 * i]) + d.entry[2 * i + 1]);
  return end;
}

// Opens the file and checks its directory again for each call; for many records a StoreReader does
// that once. No lock is needed, since a writer renames a new file into place instead of changing
// this one.
int read_record(const LevelStore& store, int index, uint8_t* buffer, int max_length) {
  if (index < 0) return int(StoreStatus::BAD_INDEX);
  StoreReader reader;
  const StoreStatus opened = open_store_reader(&reader, store.path);
  if (opened != StoreStatus::OK) return int(opened);
  const int result = reader_record(reader, index, buffer, max_length);
  close_store_reader(&reader);
  return result;
}

// Copies from and to the current positions of both descriptors and leaves them just past the bytes
// copied; rewrite depends on this to walk the store front to back. A source that ends early is a
// failure.
static bool copy_bytes(int from, int to, int64_t n) {
  uint8_t chunk[CHUNK];
  while (n > 0) {
    int want = n < CHUNK ? int(n) : CHUNK;
    if (read_all(from, chunk, size_t(want)) != want || !write_all(to, chunk, size_t(want))) return false;
    n -= want;
  }
  return true;
}

// The rewrite proper, into the temporary file. The whole new directory is
// known before the first byte goes out, so the file is written front to back.
static bool rewrite(int store, int temp, const Directory& d, const StoreChange* changes, int n_changes) {
  // The caller must have placed store at its first data byte, and d must come from a successful
  // check_directory on the same file. The changes must have distinct indexes and number at most
  // STORE_MAX_CHANGES, the size of removed.
  int count = d.count;
  int new_count = count;
  for (int c = 0; c < n_changes; c++) new_count = std::max(new_count, changes[c].index + 1);

  // The old copies of the changed records, in file order.
  struct Range {
    int64_t offset, length;
  };
  Range removed[STORE_MAX_CHANGES];
  int n_removed = 0;
  int64_t removed_bytes = 0;
  for (int c = 0; c < n_changes; c++) {
    int i = changes[c].index;
    // A new, absent or empty record has no old bytes to leave out. Its entry is still replaced
    // further down.
    if (i >= count || d.entry[2 * i] == 0 || d.entry[2 * i + 1] == 0) continue;
    removed[n_removed++] = {d.entry[2 * i], d.entry[2 * i + 1]};
    removed_bytes += d.entry[2 * i + 1];
  }
  for (int k = 1; k < n_removed; k++)   // a handful: insertion sort
    for (int j = k; j > 0 && removed[j].offset < removed[j - 1].offset; j--) std::swap(removed[j], removed[j - 1]);

  // Kept records move up by the directory's growth and down by every removed
  // record in front of them.
  static thread_local int32_t entry[2 * STORE_RECORDS];
  // Going from 2 entries to 3 makes the directory 8 bytes longer, so every kept record starts 8
  // bytes later before removals are counted.
  int64_t growth = 8 * int64_t(new_count - count);
  for (int i = 0; i < new_count; i++) {
    int64_t offset = i < count ? d.entry[2 * i] : 0;
    int64_t length = i < count ? d.entry[2 * i + 1] : 0;
    if (offset != 0) {
      int64_t moved = offset + growth;
      // Subtracting whole lengths is right only because check_directory refused overlaps and empty
      // entries inside records. An offset in the middle of a removed record would be moved too far
      // back.
      for (int k = 0; k < n_removed; k++)
        if (removed[k].offset < offset) moved -= removed[k].length;
      offset = moved;
    }
    entry[2 * i] = int32_t(offset);
    entry[2 * i + 1] = int32_t(length);
  }
  int64_t data_start = 8 + 8 * int64_t(count);
  // New copies start after all the data kept, gaps and trailing bytes included. Say 2 entries with
  // record 0 at 24 (10 bytes), record 1 at 34 (20 bytes) and a file of 54. Replacing record 0 with
  // 5 bytes moves record 1 to 34 - 10 = 24, and the new copy lands at 24 + (54 - 24 - 10) = 44.
  int64_t position = 8 + 8 * int64_t(new_count) + (d.file_size - data_start - removed_bytes);
  for (int c = 0; c < n_changes; c++) {
    int i = changes[c].index;
    // Overwrites what the loop above computed for the changed records. A deleted record gets
    // offset 0, the mark of absence, and its entry stays, so the directory never shrinks.
    entry[2 * i] = changes[c].length > 0 ? int32_t(position) : 0;
    entry[2 * i + 1] = changes[c].length;
    position += changes[c].length;
  }

  static thread_local uint8_t head[8 + 8 * STORE_RECORDS];
  memcpy(head, "BURK", 4);
  put_be32(head + 4, uint32_t(new_count));
  for (int i = 0; i < 2 * new_count; i++) put_be32(head + 8 + 4 * i, uint32_t(entry[i]));
  if (!write_all(temp, head, size_t(8 + 8 * new_count))) return false;

  // The data area without the removed records; gaps stay as they were.
  int64_t at = data_start;
  // Needs removed in file order: at is the end of the last removed record, so each copy covers the
  // kept bytes between two of them. An unsorted list would give a negative distance, which
  // copy_bytes treats as nothing to copy.
  for (int k = 0; k < n_removed; k++) {
    if (!copy_bytes(store, temp, removed[k].offset - at)) return false;
    if (lseek(store, removed[k].length, SEEK_CUR) < 0) return false;
    at = removed[k].offset + removed[k].length;
  }
  if (!copy_bytes(store, temp, d.file_size - at)) return false;
  // The store must have ended where its size said.
  uint8_t probe;
  // A byte still readable here means the file grew after its size was taken. The new copy would
  // lack those bytes, so the rewrite is given up.
  if (read_all(store, &probe, 1) != 0) return false;
  for (int c = 0; c < n_changes; c++)
    if (changes[c].length > 0 && !write_all(temp, changes[c].data, size_t(changes[c].length))) return false;
  return true;
}

// Failures of the file layer with no store status of their own become otherwise, which names the
// step the caller was at: opening the store or creating the temporary file.
static StoreStatus store_code(FileStatus file_status, StoreStatus otherwise) {
  switch (file_status) {
    case FileStatus::OK: return StoreStatus::OK;
    case FileStatus::IS_LINK: case FileStatus::NOT_REGULAR: return StoreStatus::NOT_REGULAR;
    case FileStatus::READ_ONLY: return StoreStatus::READ_ONLY;
    case FileStatus::IN_WAY: return StoreStatus::TEMP_IN_WAY;
    default: return otherwise;
  }
}

// --- The writer's lock ----------------------------------------------------------

int store_wait_ms = 10000;

// The monotonic clock keeps a change of the system's time from stretching or cutting short the
// wait in lock_store.
static int64_t monotonic_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

StoreStatus lock_store(LevelStore& store) {
  if (store.lock_depth > 0) {
    store.lock_depth++;
    return StoreStatus::OK;
  }
  // The deadline is tested only after an attempt, so a wait of 0 still tries the lock once before
  // giving BUSY.
  const int64_t deadline = monotonic_ms() + store_wait_ms;
  for (;;) {
    // The path is opened anew on each round, because a writer that finishes meanwhile leaves a
    // different file under the same name.
    FileStatus status = FileStatus::OK;
    int fd = open_regular(store.path, &status);
    if (fd < 0) return status == FileStatus::NOT_REGULAR ? StoreStatus::NOT_REGULAR : StoreStatus::CANNOT_OPEN_FOR_WRITE;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The writer before us may have renamed a new store over the file we
      // locked: then the lock is on a name no one uses any more.
      struct stat held, now;
      // Device and inode together identify a file. If they differ, the lock is dropped and the
      // loop tries again on the file now at the path.
      if (fstat(fd, &held) == 0 && stat(store.path, &now) == 0 && held.st_dev == now.st_dev &&
          held.st_ino == now.st_ino) {
        store.lock_fd = fd;
        store.lock_depth = 1;
        return StoreStatus::OK;
      }
      close(fd);
    } else {
      // Saved before close, which may set errno itself.
      int e = errno;
      close(fd);
      if (e != EWOULDBLOCK && e != EINTR) {
        store.lock_depth = 1;   // a file system without flock: the one writer there is assumed
        return StoreStatus::OK;
      }
    }
    if (monotonic_ms() >= deadline) return StoreStatus::BUSY;
    usleep(5000);
  }
}

// Only the outermost call releases. In write_level_layout the depth goes to 1, write_records
// raises it to 2 and brings it back to 1, and the last call closes the file. A call at depth 0
// does nothing, and lock_fd is negative when the lock was assumed without flock.
void unlock_store(LevelStore& store) {
  if (store.lock_depth == 0 || --store.lock_depth > 0) return;
  if (store.lock_fd >= 0) close(store.lock_fd);   // closing releases the lock
  store.lock_fd = -1;
}

// The wait is set to 0 for this one lock, so it returns at once if another writer is busy. That
// writer's levels.new is then in use and must stay.
bool remove_stale_store_temp(LevelStore& store) {
  int saved = store_wait_ms;
  store_wait_ms = 0;
  const StoreStatus locked = lock_store(store);
  store_wait_ms = saved;
  if (locked != StoreStatus::OK) return false;
  // Only the lock holder makes levels.new: one there now was left by a
  // writer that was killed.
  bool removed = remove_stale_temp(store.temp_path);
  if (removed) log_message("removed the stale %s\n", store.temp_path);
  unlock_store(store);
  return removed;
}

static StoreStatus write_records_locked(const LevelStore& store, const StoreChange* changes, int n_changes,
                                        int64_t added);

StoreStatus write_records(LevelStore& store, const StoreChange* changes, int n_changes) {
  if (n_changes < 1 || n_changes > STORE_MAX_CHANGES) return StoreStatus::BAD_INDEX;
  int64_t added = 0;
  // All changes are validated before the lock is taken, so a bad argument costs no wait. An index
  // given twice is refused because rewrite would count its old copy as removed twice and shift the
  // records behind it too far.
  for (int c = 0; c < n_changes; c++) {
    const StoreChange& ch = changes[c];
    if (ch.index < 0 || ch.index >= STORE_RECORDS) return StoreStatus::BAD_INDEX;
    for (int k = 0; k < c; k++)
      if (changes[k].index == ch.index) return StoreStatus::BAD_INDEX;
    if (ch.length < 0 || (ch.length > 0 && !ch.data)) return StoreStatus::BAD_LENGTH;
    added += ch.length;
  }
  if (added > STORE_LARGEST_SIZE) return StoreStatus::BAD_LENGTH;
  const StoreStatus locked = lock_store(store);
  if (locked != StoreStatus::OK) return locked;
  const StoreStatus result = write_records_locked(store, changes, n_changes, added);
  unlock_store(store);
  return result;
}

// Must run with the lock held and the changes already validated by write_records. The store is
// opened, checked and measured before the temporary file is created, so a refusal up to that point
// leaves nothing to clean up.
static StoreStatus write_records_locked(const LevelStore& store, const StoreChange* changes, int n_changes,
                                        int64_t added) {
  // The store itself: a regular file (not a link, which the rename would
  // replace) that we may write.
  struct stat old;
  const FileStatus replaceable = check_replaceable(store.path, &old);
  if (replaceable == FileStatus::OK && old.st_mode == 0) return StoreStatus::CANNOT_OPEN_FOR_WRITE;
  int file = -1;
  // A link or a file that isn't regular is never opened here; file stays -1, and the test below
  // turns the reason into a status. A read-only store is still opened, so its directory can be
  // checked first.
  if (replaceable != FileStatus::IS_LINK && replaceable != FileStatus::NOT_REGULAR) {
    FileStatus status = FileStatus::OK;
    file = open_regular(store.path, &status);
    if (file < 0) return store_code(status, StoreStatus::CANNOT_OPEN_FOR_WRITE);
  }
  static thread_local Directory d;
  const StoreStatus checked = file < 0 ? StoreStatus::OK : check_directory(file, &d, nullptr, 0);
  // The descriptor is closed on every refusal. A read-only file that doesn't begin with "BURK"
  // therefore gives BAD_MAGIC, not READ_ONLY.
  if (file < 0 || checked != StoreStatus::OK || replaceable != FileStatus::OK) {
    if (file >= 0) close(file);
    // A store that is no store at all is reported as such first.
    return checked != StoreStatus::OK ? checked : store_code(replaceable, StoreStatus::CANNOT_OPEN_FOR_WRITE);
  }
  int new_count = d.count;
  int64_t dropped = 0;   // the old copies of the changed records
  for (int c = 0; c < n_changes; c++) {
    int i = changes[c].index;
    new_count = std::max(new_count, i + 1);
    if (i < d.count && d.entry[2 * i] != 0) dropped += d.entry[2 * i + 1];
  }
  // The old copies are subtracted, so replacing a 180-byte layout by another of 180 bytes passes
  // even in a store already at the limit. Directory growth counts 8 bytes per new entry, and gaps
  // count as part of file_size.
  if (d.file_size + 8 * (new_count - d.count) + added - dropped > STORE_LARGEST_SIZE) {
    close(file);
    return StoreStatus::BAD_LENGTH;
  }

  Replacement r;
  const FileStatus begun = begin_replace(&r, store.path, store.temp_path, &old, 0600);
  if (begun != FileStatus::OK) {
    close(file);
    if (begun == FileStatus::IN_WAY) log_message("%s is in the way and not ours to remove\n", store.temp_path);
    return store_code(begun, StoreStatus::CANNOT_CREATE_TEMP);
  }
  if (r.removed_stale) log_message("removed the stale %s\n", store.temp_path);
  // rewrite copies from the current position, so the store has to stand just past its old
  // directory.
  bool ok = lseek(file, 8 + 8 * off_t(d.count), SEEK_SET) >= 0 && rewrite(file, r.fd, d, changes, n_changes);
  close(file);
  if (!ok) {
    // The store was only read; the half-written copy is of no use.
    abandon_replace(&r);
    return StoreStatus::IO_ERROR;
  }
  log_message("trying to rename %s to %s\n", store.temp_path, store.path);
  const FileStatus finished = finish_replace(&r);
  if (finished == FileStatus::CANNOT_RENAME) {
    log_message("Error renaming %s to %s code was %d\n", store.temp_path, store.path, -1);
    return StoreStatus::CANNOT_OPEN;
  }
  return finished == FileStatus::OK ? StoreStatus::OK : StoreStatus::IO_ERROR;
}

StoreStatus write_record(LevelStore& store, int index, const uint8_t* data, int length) {
  StoreChange change = {index, data, length};
  return write_records(store, &change, 1);
}

StoreStatus write_level_layout(LevelStore& store, int level, const uint8_t* packed, bool* movie_deleted) {
  if (movie_deleted) *movie_deleted = false;
  // Level 400 is the last one allowed: its records are 798 and 799.
  if (level < 1 || 2 * level > STORE_RECORDS) return StoreStatus::BAD_INDEX;
  const StoreStatus locked = lock_store(store);
  if (locked != StoreStatus::OK) return locked;
  // One byte is enough to learn whether a movie exists. The lock is already held, so no other
  // writer that honours it can add or delete the movie between this read and the rewrite.
  uint8_t probe[1];
  int had_movie = read_record(store, movie_record(level), probe, 1);
  // The movie goes first in the list so the layout is the last record written.
  const StoreChange changes[2] = {{movie_record(level), nullptr, 0}, {layout_record(level), packed, PACKED_LEVEL_SIZE}};
  const StoreStatus result = write_records(store, changes, 2);
  unlock_store(store);
  if (result == StoreStatus::OK && movie_deleted) *movie_deleted = had_movie > 0;
  return result;
}

// The replacement goes into the store's own directory because a rename works only within one file
// system. "/a/levels.bkl" gives "/a/levels.new"; a bare file name gives "./levels.new".
bool name_store(LevelStore& store, const char* path) {
  const char* slash = strrchr(path, '/');
  char temp[PATH_SIZE];
  int n = slash ? snprintf(temp, sizeof temp, "%.*s%s", int(slash - path + 1), path, STORE_TEMP_NAME)
                : snprintf(temp, sizeof temp, "./%s", STORE_TEMP_NAME);
  // snprintf returns the length it needed, not what it wrote, so a result of sizeof temp or more
  // means the path was cut.
  if (n < 0 || size_t(n) >= sizeof temp) return false;
  return name_store_files(store, path, temp);
}

bool name_store_files(LevelStore& store, const char* path, const char* temp_path) {
  // Both lengths are tested before either field is written, which keeps the old pair of paths
  // intact on failure. The >= leaves room for the ending zero.
  if (strlen(path) >= sizeof store.path || strlen(temp_path) >= sizeof store.temp_path) return false;
  // Either may be the path in use now: copied before anything is written.
  char file[PATH_SIZE], temp[PATH_SIZE];
  // Goes through local copies because snprintf is undefined when its source and destination
  // overlap, as they would if path were store.path itself.
  snprintf(file, sizeof file, "%s", path);
  snprintf(temp, sizeof temp, "%s", temp_path);
  snprintf(store.path, sizeof store.path, "%s", file);
  snprintf(store.temp_path, sizeof store.temp_path, "%s", temp);
  return true;
}
