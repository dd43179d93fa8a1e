// SPDX-License-Identifier: GPL-2.0-or-later
// Level stores for tests: built in memory from text levels and movie bytes.
#pragma once
#include "shell/game_run.h"
#include "play/field.h"
#include "play/level_text.h"
#include "shell/movie.h"
#include "shell/user_files.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace store_test {

inline void put_be32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// The store file with the given records (index -> bytes).
inline std::string store_bytes(const std::map<int, std::string>& records) {
  int count = records.empty() ? 0 : records.rbegin()->first + 1;
  std::string s = "BURK";
  put_be32(s, count);
  uint32_t offset = 8 + 8 * count;
  std::string data;
  for (int i = 0; i < count; ++i) {
    auto it = records.find(i);
    if (it == records.end() || it->second.empty()) {
      put_be32(s, 0);
      put_be32(s, 0);
      continue;
    }
    put_be32(s, offset + static_cast<uint32_t>(data.size()));
    put_be32(s, static_cast<uint32_t>(it->second.size()));
    data += it->second;
  }
  return s + data;
}

// A text level (rows of up to 24 characters, missing rows empty) packed.
inline std::string packed_level(std::string text) {
  int rows = 0;
  for (char c : text) rows += c == '\n';
  if (!text.empty() && text.back() != '\n') {
    text += '\n';
    ++rows;
  }
  for (; rows < FIELD_ROWS; ++rows) text += '\n';
  uint8_t packed[PACKED_LEVEL_SIZE];
  char error[80];
  if (parse_level_text(text.c_str(), packed, error, sizeof error) != 0) {
    fprintf(stderr, "bad fixture level: %s\n", error);
    return std::string();
  }
  return std::string(reinterpret_cast<char*>(packed), PACKED_LEVEL_SIZE);
}

// Movie bytes: score, name, phase and (count, action) pairs.
inline std::string movie_bytes(int32_t score, const char* name, int phase,
                               const std::initializer_list<std::pair<int, int>>& pairs) {
  std::string m;
  for (int k = 0; k < 4; ++k) m += static_cast<char>((static_cast<uint32_t>(score) >> (8 * k)) & 0xFF);
  std::string n(name);
  n.resize(16, '\0');
  m += n;
  m += static_cast<char>(phase);
  for (auto& p : pairs) {
    m += static_cast<char>(p.first);
    m += static_cast<char>(p.second);
  }
  return m;
}

inline int level_record(int n) { return layout_record(n); }

// Points the level store at burk/levels.bkl in the working directory.
inline void use_store_here(Game& game) {
  name_store(game.store, "./burk/levels.bkl");
}

}  // namespace store_test
