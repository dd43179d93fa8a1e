// SPDX-License-Identifier: GPL-2.0-or-later
// The level store: one record file holding every layout and movie.
#pragma once
#include "base/paths.h"

#include <cstddef>
#include <cstdint>

constexpr int STORE_RECORDS = 800;   // records 0..799: levels 1..400
// Level n (1..LEVEL_COUNT) is two records: its layout, then its movie.
constexpr int LEVEL_COUNT = STORE_RECORDS / 2;
constexpr int layout_record(int level) { return 2 * level - 2; }
constexpr int movie_record(int level) { return 2 * level - 1; }

// A store in use: its file, the file its replacement is written to, and
// the writer's lock while held (a game's own, so two games never share it).
struct LevelStore {
  char path[PATH_SIZE];
  char temp_path[PATH_SIZE];
  int lock_fd = -1;
  int lock_depth = 0;
};

// Makes path the store in use (store.path), its replacement written beside
// it as levels.new (store.temp_path). False, changing nothing, when either
// path would not fit.
bool name_store(LevelStore& store, const char* path);
// The same with the replacement written elsewhere (tests of its failures).
bool name_store_files(LevelStore& store, const char* path, const char* temp_path);
// The largest sound store: the header, 800 entries and 800 records of at
// most a whole movie (4116 bytes) each. Anything larger is not a store.
constexpr int64_t STORE_LARGEST_SIZE = 8 + 8 * STORE_RECORDS + int64_t(STORE_RECORDS) * 4116;

// Results of the store operations. Every negative result of a write means
// the store was left as it was.
constexpr int STORE_CANNOT_OPEN = -1;     // read: cannot open; write: swap failed
constexpr int STORE_SHORT_HEADER = -2;
constexpr int STORE_BAD_MAGIC = -3;
constexpr int STORE_CANNOT_OPEN_FOR_WRITE = -4;
constexpr int STORE_BAD_INDEX = -5;
constexpr int STORE_CANNOT_CREATE_TEMP = -6;
// The store is damaged: a directory that no rewrite could keep sound (see
// check_store). Neither operation touches such a store.
constexpr int STORE_DAMAGED = -7;
constexpr int STORE_BAD_LENGTH = -8;      // negative length, or a store grown past the largest
constexpr int STORE_READ_ONLY = -9;       // the store may not be written: refused, not replaced
constexpr int STORE_NOT_REGULAR = -10;    // a FIFO, device, directory or (for writes) a link
constexpr int STORE_TEMP_IN_WAY = -11;    // levels.new is a link, a FIFO or not ours
constexpr int STORE_BUSY = -12;          // another program holds the writer's lock
constexpr int STORE_IO_ERROR = -200;

// The result in words ("the level store is read-only").
const char* store_error_text(int code);

// One writer at a time: an advisory lock (flock) on the store file, held
// from the read a change is based on to the rename that puts it in place.
// Every write takes it; a caller whose change depends on what it reads first
// holds it around both. Calls nest. 0 when held, STORE_BUSY when another
// writer still holds it after store_wait_ms, or the code of a store that
// cannot be opened.
int lock_store(LevelStore& store);
void unlock_store(LevelStore& store);
// How long lock_store waits for another writer; 0 asks once (the game,
// whose frames never wait: it asks again on a later frame).
extern int store_wait_ms;
// Under the lock, a levels.new that a killed writer left is removed. True
// when one was.
bool remove_stale_store_temp(LevelStore& store);

// Bytes read (> 0), 0 when absent, or a negative code.
int read_record(const LevelStore& store, int index, uint8_t* buffer, int max_length);

// A store's header and directory, as check_store found them.
struct StoreDirectory {
  int count;
  int64_t file_size;
  int32_t entry[2 * STORE_RECORDS];   // offset, length
};
// A store opened once for many reads (list, verify): its directory read and
// checked when opened, each record then read from the same open file. All
// reads see the store as it was opened, even if it is replaced meanwhile.
struct StoreReader {
  int fd;
  StoreDirectory directory;
};
// 0 or a negative code (then nothing is left open).
int open_store_reader(StoreReader* reader, const char* path);
// As read_record, from the opened store.
int reader_record(const StoreReader& reader, int index, uint8_t* buffer, int max_length);
void close_store_reader(StoreReader* reader);
// 0 on success or a negative code; length 0 deletes the record.
int write_record(LevelStore& store, int index, const uint8_t* data, int length);

// Several records changed in one rewrite: afterwards the store holds all of
// the changes or none. 0 or a negative code.
struct StoreChange {
  int index;
  const uint8_t* data;
  int length;   // 0 deletes
};
constexpr int STORE_MAX_CHANGES = 4;
int write_records(LevelStore& store, const StoreChange* changes, int count);

// A level's layout (180 bytes) stored and its movie, played on the old
// layout, deleted, in one rewrite. LAYOUT_STORED or LAYOUT_STORED_MOVIE_DELETED
// when done, a negative code (nothing changed) otherwise.
constexpr int LAYOUT_STORED = 0;
constexpr int LAYOUT_STORED_MOVIE_DELETED = 1;
int write_level_layout(LevelStore& store, int level, const uint8_t* packed);

// The check shared by the game and the tool: the header, a count of at most
// 800, a directory inside the file, every present record between the
// directory and the end of the file, no two records overlapping, and no
// empty entry inside another record (a rewrite would move it out of place).
// 0 when sound, else a negative code with the fault in words in why.
int check_store(const char* path, char* why, size_t why_size);

bool write_be32(int fd, uint32_t value);

// A whole new store written to fd from the records given (each index once,
// length 0 for none): the header, the directory, the records in order.
// True when written.
bool write_new_store(int fd, const StoreChange* records, int count);

// Where the records of the sound store at path end: what lies after them is
// no record (a pack keeps its words there). The offset, or a negative code.
int64_t store_records_end(const char* path);
