// SPDX-License-Identifier: GPL-2.0-or-later
// A private working directory for the fuzz targets that need real files
// (the store's rename, the user directory): made once per process in
// /dev/shm when it can and removed again at exit. The working directory
// stays, so relative corpus paths keep working.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/level_store.h"
#include "shell/user_files.h"

namespace fuzz {

inline std::string& work_dir() {
  static std::string dir;
  return dir;
}

inline void remove_work_dir() {
  std::error_code ignored;
  if (!work_dir().empty()) std::filesystem::remove_all(work_dir(), ignored);
}

// The user directory's path for a file, e.g. the store or "burkrc".
inline std::string user_file(const char* name) {
  char path[PATH_SIZE];
  if (!build_path(path, sizeof path, name, 0)) abort();
  return path;
}

// The store every input plays: burk/levels.bkl in the work directory.
inline LevelStore& work_store() {
  static LevelStore store;
  return store;
}

// Makes the directory the user base, with an empty burk/ in it; the store
// is burk/levels.bkl there.
inline void enter_work_dir() {
  char name[64];
  snprintf(name, sizeof name, "%s/burk-fuzz-XXXXXX", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
  if (!mkdtemp(name) || !set_user_base(name) || mkdir((std::string(name) + "/burk").c_str(), 0700) != 0) {
    perror("fuzz work directory");
    abort();
  }
  work_dir() = name;
  atexit(remove_work_dir);
  disable_log();
  name_store(work_store(), user_file("levels.bkl").c_str());
}

inline void put_file(const char* path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();
}

inline std::string get_file(const char* path) {
  std::string s;
  FILE* f = fopen(path, "rb");
  if (!f) return "-missing-";
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) s.append(chunk, n);
  fclose(f);
  return s;
}

inline bool exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

}  // namespace fuzz
