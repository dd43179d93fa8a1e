// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop icons: the window icon (content/art/burk, 32 x 32) as RGBA PNG
// files at the sizes of the hicolor icon theme, colour 0 transparent.
// Scaled by area: whole multiples stay crisp, 16 and 48 blend neighbours.
#include "tools/databuild/art.h"
#include "tools/databuild/databuild.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace databuild {

namespace {

constexpr int ICON_SOURCE = 32;
constexpr std::array<int, 5> ICON_SIZES = {16, 32, 48, 64, 128};
// One stored deflate block holds at most this many bytes.
constexpr size_t STORED_BLOCK_MAX = 65535;

uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  static std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; i++) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void chunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data) {
  put32(png, uint32_t(data.size()));
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put32(png, crc32(png.data() + start, png.size() - start));
}

// An RGBA picture as PNG; the image data in stored (uncompressed) deflate
// blocks, which every reader takes and which needs no compressor here.
std::vector<uint8_t> encode_png(int size, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < size; y++) {
    raw.push_back(0);   // no filter
    raw.insert(raw.end(), rgba.begin() + 4 * size * y, rgba.begin() + 4 * size * (y + 1));
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  for (size_t at = 0; at < raw.size() || at == 0; at += STORED_BLOCK_MAX) {
    size_t n = std::min(STORED_BLOCK_MAX, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    if (at + n == raw.size()) break;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, b << 16 | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, uint32_t(size));
  put32(ihdr, uint32_t(size));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});   // 8-bit RGBA, no interlace
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

// Each target pixel takes the source pixels under it, weighted by the area
// they cover, in premultiplied alpha so transparent pixels add no colour.
std::vector<uint8_t> scale_icon(const Picture& pic, int size) {
  std::vector<uint8_t> out(size_t(4) * size * size);
  const double step = double(ICON_SOURCE) / size;
  for (int oy = 0; oy < size; oy++) {
    for (int ox = 0; ox < size; ox++) {
      double sum[4] = {0, 0, 0, 0};
      const double x0 = ox * step, x1 = x0 + step, y0 = oy * step, y1 = y0 + step;
      for (int sy = int(y0); sy < ICON_SOURCE && sy < y1; sy++) {
        double h = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
        for (int sx = int(x0); sx < ICON_SOURCE && sx < x1; sx++) {
          double w = (std::min(x1, sx + 1.0) - std::max(x0, double(sx))) * h;
          int c = pic.pixels[size_t(sy) * ICON_SOURCE + size_t(sx)];
          if (c == 0 || w <= 0) continue;
          for (int k = 0; k < 3; k++) sum[k] += w * pic.cmap[size_t(3 * c + k)];
          sum[3] += w;
        }
      }
      uint8_t* px = &out[4 * (size_t(oy) * size + size_t(ox))];
      const double cover = sum[3] / (step * step);
      for (int k = 0; k < 3; k++) px[k] = sum[3] > 0 ? uint8_t(sum[k] / sum[3] + 0.5) : 0;
      px[3] = uint8_t(std::min(255.0, cover * 255 + 0.5));
    }
  }
  return out;
}

}  // namespace

bool build_theme_icons(const std::string& content, const std::string& dir) {
  Picture pic;
  if (!load_art(content + "/art/burk", ICON_SOURCE, ICON_SOURCE, pic)) return false;
  mkdir(dir.c_str(), 0755);
  for (int size : ICON_SIZES) {
    std::string d = dir + "/" + std::to_string(size) + "x" + std::to_string(size);
    mkdir(d.c_str(), 0755);
    mkdir((d + "/apps").c_str(), 0755);
    std::vector<uint8_t> png = encode_png(size, scale_icon(pic, size));
    std::string path = d + "/apps/burrowkin.png";
    if (!write_bytes(path, png.data(), png.size())) {
      fail(path, "cannot write the icon");
      return false;
    }
  }
  return true;
}

}  // namespace databuild
