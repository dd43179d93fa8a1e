// SPDX-License-Identifier: GPL-2.0-or-later
// burrowkin-databuild CONTENT OUT [--preview DIR] [--icons DIR]
// Makes the whole data directory OUT from the text sources under CONTENT.
// With --preview it also writes each graphics set as a PPM picture for a look,
// with --icons the desktop icons in the layout of the hicolor theme.
#include "tools/databuild/databuild.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace databuild {

// Runs the build steps in a fixed order and folds their results into the exit status, 0 only if
// all succeed. The steps share the file and line helpers defined here, which return their result
// without printing; callers report problems through fail.
void fail(const std::string& where, const std::string& what) {
  fprintf(stderr, "burrowkin-databuild: %s: %s\n", where.c_str(), what.c_str());
}

bool read_text(const std::string& path, std::string& text) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  text.clear();
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool write_bytes(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  // Closing flushes buffered data, so a full disk may show only here. fclose stands left of && so
  // that the file is closed even after a short write.
  ok = fclose(f) == 0 && ok;
  return ok;
}

std::vector<std::string> list_files(const std::string& dir, const char* suffix) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  size_t sl = strlen(suffix);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() > sl && name.compare(name.size() - sl, sl, suffix) == 0 && name[0] != '.')
      names.push_back(name);
  }
  closedir(d);
  // readdir promises no order; sorting makes load_art run derivations from several files in a
  // repeatable order.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Blank lines are kept so that index + 1 is the line number in messages, but a final newline
  // adds no line: "a\n\nb\n" gives "a", "", "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace databuild

int main(int argc, char** argv) {
  using namespace databuild;
  std::string preview, icons;
  std::vector<std::string> args;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--preview") == 0 && i + 1 < argc) {
      preview = argv[++i];
    } else if (strcmp(argv[i], "--icons") == 0 && i + 1 < argc) {
      icons = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.size() != 2) {
    fprintf(stderr, "usage: burrowkin-databuild CONTENT OUT [--preview DIR] [--icons DIR]\n");
    return 2;
  }
  const std::string& content = args[0];
  const std::string& out = args[1];
  // The result is ignored because the directory may already exist; the stat below decides.
  mkdir(out.c_str(), 0755);
  if (!preview.empty()) mkdir(preview.c_str(), 0755);
  struct stat st;
  if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    fail(out, "cannot make the output directory");
    return 1;
  }
  bool ok = build_sets(content, out, preview);
  // Each call stands left of && so that it runs even after an earlier step failed.
  ok = build_icon(content, out) && ok;
  if (!icons.empty()) ok = build_theme_icons(content, icons) && ok;
  ok = build_sounds(out) && ok;
  ok = build_stores(content, out) && ok;
  return ok ? 0 : 1;
}
