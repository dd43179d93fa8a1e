// SPDX-License-Identifier: GPL-2.0-or-later
// The level store: one record file holding every layout and movie.
#pragma once
#include "base/paths.h"

#include <cstddef>
#include <cstdint>

constexpr int STORE_RECORDS = 800;   // records 0..799: levels 1..400
// Level n (1..LEVEL_COUNT) is two records: its layout, then its movie.
constexpr int LEVEL_COUNT = STORE_RECORDS / 2;
// The shipped levels come first; the player's own begin here.
constexpr int FIRST_OWN_LEVEL = 201;
static_assert(FIRST_OWN_LEVEL <= LEVEL_COUNT, "room for the player's own levels");
constexpr int layout_record(int level) { return 2 * level - 2; }
constexpr int movie_record(int level) { return 2 * level - 1; }

// The replacement's name, beside the store.
constexpr const char STORE_TEMP_NAME[] = "levels.new";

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

// Results of the store operations. Every failure of a write means the
// store was left as it was. The reads that give a length give a failure as
// its negative value (store_status_of).
enum class StoreStatus : int16_t {
  OK = 0,
  CANNOT_OPEN = -1,   // read: cannot open; write: swap failed
  SHORT_HEADER = -2,
  BAD_MAGIC = -3,
  CANNOT_OPEN_FOR_WRITE = -4,
  BAD_INDEX = -5,
  CANNOT_CREATE_TEMP = -6,
  // The store is damaged: a directory that no rewrite could keep sound (see
  // check_store). Neither operation touches such a store.
  DAMAGED = -7,
  BAD_LENGTH = -8,    // negative length, or a store grown past the largest
  READ_ONLY = -9,     // the store may not be written: refused, not replaced
  NOT_REGULAR = -10,  // a FIFO, device, directory or (for writes) a link
  TEMP_IN_WAY = -11,  // levels.new is a link, a FIFO or not ours
  BUSY = -12,         // another program holds the writer's lock
  IO_ERROR = -200,
};
// The result in words ("the level store is read-only").
const char* store_status_text(StoreStatus status);
// What a length or a negative result of a read comes to.
inline StoreStatus store_status_of(int64_t result) {
  return result >= 0 ? StoreStatus::OK : StoreStatus(result);
}

// One writer at a time: an advisory lock (flock) on the store file, held
// from the read a change is based on to the rename that puts it in place.
// Every write takes it; a caller whose change depends on what it reads first
// holds it around both. Calls nest. OK when held, BUSY when another writer
// still holds it after store_wait_ms, or why the store cannot be opened.
StoreStatus lock_store(LevelStore& store);
void unlock_store(LevelStore& store);
// How long lock_store waits for another writer; 0 asks once (the game,
// whose frames never wait: it asks again on a later frame).
extern int store_wait_ms;
// Under the lock, a levels.new that a killed writer left is removed. True
// when one was.
bool remove_stale_store_temp(LevelStore& store);

// Bytes read (> 0), 0 when absent, or a negative StoreStatus.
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
// Unless OK, nothing is left open.
StoreStatus open_store_reader(StoreReader* reader, const char* path);
// As read_record, from the opened store.
int reader_record(const StoreReader& reader, int index, uint8_t* buffer, int max_length);
void close_store_reader(StoreReader* reader);
// Length 0 deletes the record.
StoreStatus write_record(LevelStore& store, int index, const uint8_t* data, int length);

// Several records changed in one rewrite: afterwards the store holds all of
// the changes or none.
struct StoreChange {
  int index;
  const uint8_t* data;
  int length;   // 0 deletes
};
constexpr int STORE_MAX_CHANGES = 4;
StoreStatus write_records(LevelStore& store, const StoreChange* changes, int count);

// A level's layout (180 bytes) stored and its movie, played on the old
// layout, deleted, in one rewrite; *movie_deleted (when given) says whether
// there was one. Unless OK, nothing changed.
StoreStatus write_level_layout(LevelStore& store, int level, const uint8_t* packed, bool* movie_deleted = nullptr);

// The check shared by the game and the tool: the header, a count of at most
// 800, a directory inside the file, every present record between the
// directory and the end of the file, no two records overlapping, and no
// empty entry inside another record (a rewrite would move it out of place).
// OK when sound, else the fault in words in why.
StoreStatus check_store(const char* path, char* why, size_t why_size);

bool write_be32(int fd, uint32_t value);

// A whole new store written to fd from the records given (each index once,
// length 0 for none): the header, the directory, the records in order.
// True when written.
bool write_new_store(int fd, const StoreChange* records, int count);

// Where the records of the sound store at path end: what lies after them is
// no record (a pack keeps its words there). The offset, or a negative
// StoreStatus.
int64_t store_records_end(const char* path);
