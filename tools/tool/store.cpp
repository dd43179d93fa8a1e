// SPDX-License-Identifier: GPL-2.0-or-later
// burrowkin-tool: the store path, the store check and the level reader.
#include "tools/tool/tool.h"

#include "play/field.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/user_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

bool use_store(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string temp = dir + (dir == "/" ? "" : "/") + "levels.new";
  if (path.size() >= sizeof levels_path || temp.size() >= sizeof levels_temp_path) {
    fprintf(stderr, "burrowkin-tool: the store's path is too long\n");
    return false;
  }
  snprintf(levels_path, sizeof levels_path, "%s", path.c_str());
  snprintf(levels_temp_path, sizeof levels_temp_path, "%s", temp.c_str());
  return true;
}

static uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

std::string check_store(const std::string& path, bool* missing) {
  *missing = false;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    *missing = errno == ENOENT;
    return "cannot open the store " + path + ": " + strerror(errno);
  }
  std::string bytes;
  char chunk[65536];
  size_t got;
  // The largest sound store: 800 records of at most a movie each.
  const size_t largest = 8 + 8 * STORE_RECORDS + size_t(STORE_RECORDS) * MOVIE_CAPACITY;
  bool too_large = false;
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
    bytes.append(chunk, got);
    if (bytes.size() > largest) {
      too_large = true;
      break;
    }
  }
  bool failed = ferror(f);
  fclose(f);
  std::string where = path + " is not a sound level store: ";
  if (failed) return "cannot read the store " + path;
  if (too_large) return where + "it is far too large";
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < 8) return where + "it is shorter than its header";
  if (memcmp(p, "BURK", 4) != 0) return where + "it does not begin with \"BURK\"";
  uint32_t count = be32(p + 4);
  if (count > uint32_t(STORE_RECORDS))
    return where + "its directory has " + std::to_string(count) + " entries (at most 800)";
  size_t data_start = 8 + 8 * size_t(count);
  if (data_start > bytes.size()) return where + "its directory runs past the end of the file";
  struct Extent {
    uint32_t offset, length;
    uint32_t index;
  };
  std::vector<Extent> present;
  for (uint32_t i = 0; i < count; i++) {
    uint32_t offset = be32(p + 8 + 8 * i), length = be32(p + 12 + 8 * i);
    if (offset == 0) continue;
    if (offset < data_start || uint64_t(offset) + length > bytes.size())
      return where + "record " + std::to_string(i) + " lies outside the file";
    if (length == 0) continue;
    present.push_back({offset, length, i});
  }
  std::sort(present.begin(), present.end(), [](const Extent& x, const Extent& y) { return x.offset < y.offset; });
  for (size_t k = 1; k < present.size(); k++)
    if (uint64_t(present[k - 1].offset) + present[k - 1].length > present[k].offset)
      return where + "records " + std::to_string(present[k - 1].index) + " and " +
             std::to_string(present[k].index) + " overlap";
  return "";
}

bool read_layout(int level, uint8_t* packed, std::string* why) {
  if (level == 0) {
    memcpy(packed, BUILTIN_LEVEL, PACKED_LEVEL_SIZE);
    return true;
  }
  uint8_t buf[PACKED_LEVEL_SIZE + 1];
  int got = read_record(2 * level - 2, buf, sizeof buf);
  if (got == PACKED_LEVEL_SIZE) {
    memcpy(packed, buf, PACKED_LEVEL_SIZE);
    return true;
  }
  if (got == 0)
    *why = "level " + std::to_string(level) + " is not in the store " + levels_path;
  else if (got < 0)
    *why = std::string("cannot read the store ") + levels_path + " (code " + std::to_string(got) + ")";
  else
    *why = "the layout of level " + std::to_string(level) + " is damaged (" + std::to_string(got) + " bytes)";
  return false;
}

std::string format_ticks(int ticks) {
  char text[32];
  snprintf(text, sizeof text, "%d.%02d", ticks / 60, ticks % 60);
  return text;
}

