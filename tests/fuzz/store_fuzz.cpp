// SPDX-License-Identifier: GPL-2.0-or-later
// Any store and any write: the check and every read agree; a refused store
// or a refused write leaves the file byte-identical; an accepted store stays
// sound after any write, with every other record as it was.
//
// Input: 1 byte kind, 2 bytes record index, 2 bytes length, then the new
// record's bytes, then the store file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "shell/level_store.h"
#include "tests/fuzz/fuzz_dir.h"

namespace {

uint32_t be32(const std::string& s, size_t at) {
  auto b = [&](size_t i) { return uint32_t(uint8_t(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The records of a store the check accepted, by the format alone.
std::map<int, std::string> records_of(const std::string& f) {
  std::map<int, std::string> r;
  uint32_t count = be32(f, 4);
  for (uint32_t i = 0; i < count; i++) {
    uint32_t offset = be32(f, 8 + 8 * i), length = be32(f, 12 + 8 * i);
    if (offset != 0 && length != 0) r[int(i)] = f.substr(offset, length);
  }
  return r;
}

void check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_work_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  LevelStore& store = fuzz::work_store();
  const int kind = data[0] % 3;
  const int spread = data[0] / 3;
  const int index = (data[1] << 8 | data[2]) % 810;   // a few beyond the last record
  size_t length = size_t(data[3] << 8 | data[4]) % 4200;
  data += 5;
  size -= 5;
  if (length > size) length = size;
  const std::string record(reinterpret_cast<const char*>(data), length);
  fuzz::put_file(store.path, data + length, size - length);
  unlink(store.temp_path);
  const std::string before = fuzz::get_file(store.path);

  char why[160];
  const StoreStatus sound = check_store(store.path, why, sizeof why);
  uint8_t buffer[5000];
  const int got = read_record(store, index, buffer, sizeof buffer);
  if (sound != StoreStatus::OK) check(got == int(sound));

  // The changes asked for, as the store model sees them.
  std::map<int, std::string> changed;
  StoreStatus result = StoreStatus::OK;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record.data());
  if (kind == 0) {
    result = write_record(store, index, bytes, int(length));
    changed[index] = record;
  } else if (kind == 1) {
    uint8_t layout[180] = {};
    memcpy(layout, bytes, length < 180 ? length : 180);
    const int level = index / 2 + 1;
    result = write_level_layout(store, level, layout);
    changed[2 * level - 2] = std::string(reinterpret_cast<char*>(layout), 180);
    changed[2 * level - 1] = "";
  } else {
    const int other = (index + 1 + spread) % 800;
    const StoreChange two[2] = {{index, bytes, int(length)}, {other, bytes, int(length / 2)}};
    result = write_records(store, two, 2);
    changed[index] = record;
    changed[other] = record.substr(0, length / 2);
  }
  check(!fuzz::exists(store.temp_path));
  const std::string after = fuzz::get_file(store.path);
  if (result != StoreStatus::OK) {
    check(after == before);
    // A sound store refuses only records that do not exist or a store grown too large.
    if (sound == StoreStatus::OK) {
      bool bad_index = false;
      for (auto& [i, r] : changed) bad_index |= i < 0 || i >= STORE_RECORDS;
      check(bad_index || result == StoreStatus::BAD_LENGTH);
    }
    return 0;
  }
  check(sound == StoreStatus::OK);
  check(check_store(store.path, why, sizeof why) == StoreStatus::OK);
  std::map<int, std::string> old_records = records_of(before), new_records = records_of(after);
  for (auto& [i, r] : changed) {
    if (r.empty()) old_records.erase(i);
    else old_records[i] = r;
  }
  check(old_records == new_records);
  for (auto& [i, r] : changed) check(read_record(store, i, buffer, sizeof buffer) == int(r.size()));
  return 0;
}
