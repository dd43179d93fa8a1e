// SPDX-License-Identifier: GPL-2.0-or-later
// Graphics sets from text pixel maps.
//
// A set lives in content/art/<file stem>/: palette.txt gives one colour per
// line ("k 40 30 20  name"; '.' is colour 0, transparent, and black in the
// colour map), and "include FILE" takes the colour lines of FILE (relative
// to the set's directory) at that place; every other .txt file holds blocks
// of pixels and derivation lines:
//
//   tile N           then 24 rows of 24 characters: tile N (0-95; 96-127 are
//                    scratch tiles that only derivations read)
//   glyph C          then 12 rows of 8: the font glyph of character C
//                    ("glyph space" for the blank)
//   icon B           then 12 rows of 12: graphics editor button B (0-15)
//   block X Y W H    then H rows of W: pixels at (X, Y) of the picture
//   mirror D S [N]   tiles D.. := tiles S.. mirrored left to right
//   flip D S [N]     ... mirrored top to bottom
//   copy D S [N]     ... copied
//   shift D S DX DY  tile D := tile S moved by (DX, DY), uncovered pixels clear
//   recolour D S N a>b ...   copies with colour characters swapped
//   overlay D S      the non-transparent pixels of S drawn over D
//
// Rows may be shorter than the block (padded with '.'); outside blocks ';'
// starts a comment. Derivations run after every block is read, in file
// order, so the artist only draws what cannot be derived.
#include "tools/databuild/databuild.h"
#include "tools/databuild/art.h"

#include "media/ilbm_write.h"
#include "media/text.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

namespace databuild {

constexpr int TILE = 24;
constexpr int TILE_SLOTS = 128;   // 96 real, 32 scratch

struct TileBuf {
  bool defined = false;
  std::array<uint8_t, TILE * TILE> px{};
};

struct Placement {
  int x, y, w, h;
  std::vector<uint8_t> px;
  std::string where;
};

// Colour lines of one palette file; an included file may not include again.
static bool parse_colour_lines(const std::string& path, Picture& pic, bool may_include) {
  std::string text;
  if (!read_text(path, text)) {
    fail(path, "cannot read the palette");
    return false;
  }
  std::vector<std::string> lines = split_lines(text);
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string& line = lines[i];
    std::string where = path + ":" + std::to_string(i + 1);
    if (line.empty() || line[0] == ';') continue;
    if (line.compare(0, 8, "include ") == 0) {
      std::istringstream in(line.substr(8));
      std::string name;
      in >> name;
      if (!may_include || name.empty()) {
        fail(where, may_include ? "include needs a file name" : "an included palette cannot include another");
        return false;
      }
      std::string dir = path.substr(0, path.find_last_of('/') + 1);
      if (!parse_colour_lines(dir + name, pic, false)) return false;
      continue;
    }
    char c = line[0];
    int r, g, b;
    if (c == ' ' || c == '.' || sscanf(line.c_str() + 1, "%d %d %d", &r, &g, &b) != 3 || r < 0 || r > 255 ||
        g < 0 || g > 255 || b < 0 || b > 255) {
      fail(where, "expected a colour line: character, then red, green and blue 0-255");
      return false;
    }
    if (pic.index_of[uint8_t(c)] >= 0) {
      fail(where, std::string("colour character '") + c + "' is given twice");
      return false;
    }
    if (pic.colours > 255) {
      fail(where, "more than 255 colours");
      return false;
    }
    int k = pic.colours++;
    pic.index_of[uint8_t(c)] = k;
    pic.cmap[3 * k] = uint8_t(r);
    pic.cmap[3 * k + 1] = uint8_t(g);
    pic.cmap[3 * k + 2] = uint8_t(b);
  }
  return true;
}

static bool parse_palette(const std::string& path, Picture& pic) {
  pic.cmap.fill(0);
  pic.index_of.fill(-1);
  pic.index_of[uint8_t('.')] = 0;
  pic.colours = 1;
  return parse_colour_lines(path, pic, true);
}

// Reads h rows of w characters starting at lines[i]; advances i.
static bool read_rows(const std::vector<std::string>& lines, size_t& i, int w, int h, const Picture& pic,
                      const std::string& path, uint8_t* out) {
  for (int row = 0; row < h; row++, i++) {
    std::string where = path + ":" + std::to_string(i + 1);
    if (i >= lines.size()) {
      fail(where, "the file ends inside a block of " + std::to_string(h) + " rows");
      return false;
    }
    const std::string& line = lines[i];
    if (int(line.size()) > w) {
      fail(where, "row longer than " + std::to_string(w) + " characters");
      return false;
    }
    for (int col = 0; col < w; col++) {
      char c = col < int(line.size()) ? line[col] : '.';
      int k = pic.index_of[uint8_t(c)];
      if (k < 0) {
        fail(where, std::string("character '") + c + "' is not in the palette");
        return false;
      }
      out[row * w + col] = uint8_t(k);
    }
  }
  return true;
}

static bool tile_number(const std::string& word, int& n, bool allow_scratch) {
  char* end = nullptr;
  long v = strtol(word.c_str(), &end, 10);
  if (word.empty() || *end) return false;
  n = int(v);
  return n >= 0 && n < (allow_scratch ? TILE_SLOTS : 96);
}

static uint8_t tpx(const TileBuf& t, int x, int y) { return t.px[y * TILE + x]; }

static bool run_directive(const std::vector<std::string>& w, std::array<TileBuf, TILE_SLOTS>& tiles,
                          const Picture& pic, const std::string& where) {
  const std::string& op = w[0];
  int dest, src;
  if (w.size() < 3 || !tile_number(w[1], dest, true) || !tile_number(w[2], src, true)) {
    fail(where, op + " needs a destination and a source tile (0-127)");
    return false;
  }
  int count = 1;
  int dx = 0, dy = 0;
  std::vector<std::pair<uint8_t, uint8_t>> swaps;
  if (op == "shift") {
    if (w.size() != 5) {
      fail(where, "shift needs: destination, source, dx, dy");
      return false;
    }
    dx = atoi(w[3].c_str());
    dy = atoi(w[4].c_str());
  } else if (op == "recolour") {
    if (w.size() < 5) {
      fail(where, "recolour needs: destination, source, count, then a>b swaps");
      return false;
    }
    count = atoi(w[3].c_str());
    for (size_t k = 4; k < w.size(); k++) {
      const std::string& s = w[k];
      int a = s.size() == 3 && s[1] == '>' ? pic.index_of[uint8_t(s[0])] : -1;
      int b = s.size() == 3 && s[1] == '>' ? pic.index_of[uint8_t(s[2])] : -1;
      if (a < 0 || b < 0) {
        fail(where, "bad colour swap '" + s + "' (want a>b with palette characters)");
        return false;
      }
      swaps.push_back({uint8_t(a), uint8_t(b)});
    }
  } else if (op == "overlay") {
    if (w.size() != 3) {
      fail(where, "overlay needs: destination, source");
      return false;
    }
  } else if (w.size() == 4) {
    count = atoi(w[3].c_str());
  } else if (w.size() != 3) {
    fail(where, op + " needs: destination, source [, count]");
    return false;
  }
  if (count < 1 || dest + count > TILE_SLOTS || src + count > TILE_SLOTS) {
    fail(where, "tile range outside 0-127");
    return false;
  }
  for (int k = 0; k < count; k++) {
    const TileBuf s = tiles[src + k];   // a copy: source and destination may overlap
    if (!s.defined) {
      fail(where, "source tile " + std::to_string(src + k) + " is not drawn");
      return false;
    }
    TileBuf& d = tiles[dest + k];
    if (op == "overlay") {
      if (!d.defined) {
        fail(where, "overlay onto tile " + std::to_string(dest) + ", which is not drawn");
        return false;
      }
      for (int p = 0; p < TILE * TILE; p++)
        if (s.px[p]) d.px[p] = s.px[p];
      continue;
    }
    TileBuf r;
    r.defined = true;
    for (int y = 0; y < TILE; y++)
      for (int x = 0; x < TILE; x++) {
        uint8_t v = 0;
        if (op == "mirror") {
          v = tpx(s, TILE - 1 - x, y);
        } else if (op == "flip") {
          v = tpx(s, x, TILE - 1 - y);
        } else if (op == "copy" || op == "recolour") {
          v = tpx(s, x, y);
          for (auto& sw : swaps)
            if (v == sw.first) {
              v = sw.second;
              break;
            }
        } else if (op == "shift") {
          int sx = x - dx, sy = y - dy;
          v = (sx >= 0 && sx < TILE && sy >= 0 && sy < TILE) ? tpx(s, sx, sy) : 0;
        } else {
          fail(where, "unknown line '" + op + "'");
          return false;
        }
        r.px[y * TILE + x] = v;
      }
    d = r;
  }
  return true;
}

bool load_art(const std::string& dir, int width, int height, Picture& pic) {
  pic.width = width;
  pic.height = height;
  pic.pixels.assign(size_t(width) * height, 0);
  if (!parse_palette(dir + "/palette.txt", pic)) return false;

  std::array<TileBuf, TILE_SLOTS> tiles;
  std::vector<Placement> placements;
  std::vector<std::pair<std::vector<std::string>, std::string>> directives;
  for (const std::string& name : list_files(dir, ".txt")) {
    if (name == "palette.txt") continue;
    std::string path = dir + "/" + name;
    std::string text;
    if (!read_text(path, text)) {
      fail(path, "cannot read");
      return false;
    }
    std::vector<std::string> lines = split_lines(text);
    size_t i = 0;
    while (i < lines.size()) {
      std::string where = path + ":" + std::to_string(i + 1);
      std::istringstream in(lines[i]);
      std::vector<std::string> words;
      for (std::string word; in >> word && word[0] != ';';) words.push_back(word);
      i++;
      if (words.empty()) continue;
      const std::string& op = words[0];
      if (op == "tile") {
        int n;
        if (words.size() != 2 || !tile_number(words[1], n, true)) {
          fail(where, "tile needs one number 0-127");
          return false;
        }
        if (tiles[n].defined) {
          fail(where, "tile " + std::to_string(n) + " is drawn twice");
          return false;
        }
        if (!read_rows(lines, i, TILE, TILE, pic, path, tiles[n].px.data())) return false;
        tiles[n].defined = true;
      } else if (op == "glyph" || op == "icon" || op == "block") {
        Placement p;
        p.where = where;
        if (op == "glyph") {
          std::string ch = words.size() == 2 ? words[1] : "";
          if (ch == "space") ch = " ";
          const char* at = ch.size() == 1 ? strchr(FONT_CHARSET, ch[0]) : nullptr;
          if (!at) {
            fail(where, "glyph needs one character of the font (or 'space')");
            return false;
          }
          int g = int(at - FONT_CHARSET);
          p = {216 + 8 * (g % 9), 120 + 12 * (g / 9), 8, 12, {}, where};
        } else if (op == "icon") {
          int b = words.size() == 2 ? atoi(words[1].c_str()) : -1;
          if (b < 0 || b > 15) {
            fail(where, "icon needs a button number 0-15");
            return false;
          }
          // Buttons sit two to a row, 12 x 12 each; tiles 84-87 hold four each.
          int t = 84 + b / 4;
          p = {24 * (t % 12) + 12 * (b % 2), 24 * (t / 12) + 12 * ((b / 2) % 2), 12, 12, {}, where};
        } else {
          if (words.size() != 5) {
            fail(where, "block needs: x y width height");
            return false;
          }
          p = {atoi(words[1].c_str()), atoi(words[2].c_str()), atoi(words[3].c_str()), atoi(words[4].c_str()), {},
               where};
          if (p.w < 1 || p.h < 1 || p.x < 0 || p.y < 0 || p.x + p.w > width || p.y + p.h > height) {
            fail(where, "block outside the picture");
            return false;
          }
        }
        p.px.resize(size_t(p.w) * p.h);
        if (!read_rows(lines, i, p.w, p.h, pic, path, p.px.data())) return false;
        placements.push_back(p);
      } else {
        directives.push_back({words, where});
      }
    }
  }
  for (auto& d : directives)
    if (!run_directive(d.first, tiles, pic, d.second)) return false;

  // Tiles need the 320 x 200 grid; small pictures (the icon) use blocks only.
  std::vector<bool> owned(pic.pixels.size(), false);
  for (int n = 0; n < 96; n++) {
    if (!tiles[n].defined) continue;
    if (width < 288 || height < 192) {
      fail(dir, "tiles only fit a 320 x 200 picture");
      return false;
    }
    int x0 = TILE * (n % 12), y0 = TILE * (n / 12);
    for (int y = 0; y < TILE; y++)
      for (int x = 0; x < TILE; x++) {
        size_t at = size_t(y0 + y) * width + x0 + x;
        pic.pixels[at] = tiles[n].px[y * TILE + x];
        owned[at] = true;
      }
  }
  std::set<size_t> placed;
  for (const Placement& p : placements)
    for (int y = 0; y < p.h; y++)
      for (int x = 0; x < p.w; x++) {
        size_t at = size_t(p.y + y) * width + p.x + x;
        if (owned[at] || placed.count(at)) {
          fail(p.where, "overlaps pixels that are already drawn (a tile, glyph or icon)");
          return false;
        }
        placed.insert(at);
        pic.pixels[at] = p.px[y * p.w + x];
      }
  return true;
}

static const Picture* row_picture = nullptr;
static void picture_row(int y, uint8_t* out) {
  memcpy(out, &row_picture->pixels[size_t(y) * row_picture->width], size_t(row_picture->width));
}

bool write_ppm(const std::string& path, const Picture& pic, int scale) {
  std::string bytes = "P6\n" + std::to_string(pic.width * scale) + " " + std::to_string(pic.height * scale) + "\n255\n";
  for (int y = 0; y < pic.height * scale; y++)
    for (int x = 0; x < pic.width * scale; x++) {
      uint8_t c = pic.pixels[size_t(y / scale) * pic.width + x / scale];
      if (c == 0) {
        // Transparent shows as a faint dark checker, close to the field.
        uint8_t v = ((x / (4 * scale) + y / (4 * scale)) & 1) ? 16 : 26;
        bytes += char(v), bytes += char(v), bytes += char(v + 16);
      } else {
        for (int k = 0; k < 3; k++) bytes += char(pic.cmap[3 * c + k]);
      }
    }
  return write_bytes(path, bytes.data(), bytes.size());
}

static const char* const SET_FILES[4] = {"redbrick", "regularguy", "badguy", "spiral"};

bool build_sets(const std::string& content, const std::string& out, const std::string& preview) {
  bool ok = true;
  for (const char* stem : SET_FILES) {
    Picture pic;
    std::string dir = content + "/art/" + stem;
    if (!load_art(dir, 320, 200, pic)) {
      ok = false;
      continue;
    }
    row_picture = &pic;
    std::string path = out + "/" + stem + ".lbm";
    const IlbmWrite written = write_ilbm(path.c_str(), pic.width, pic.height, picture_row, pic.cmap.data());
    FILE* f = fopen(path.c_str(), "rb");
    if (written != IlbmWrite::OK || !f) {
      fail(path, "cannot write the picture");
      ok = false;
    }
    if (f) fclose(f);
    row_picture = nullptr;
    if (!preview.empty() && !write_ppm(preview + "/" + stem + ".ppm", pic, 2)) {
      fail(preview, "cannot write the preview");
      ok = false;
    }
  }
  return ok;
}

}  // namespace databuild
