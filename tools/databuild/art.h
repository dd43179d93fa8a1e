// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures from the text pixel maps under content/art (see art.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace databuild {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;          // colour indices, row by row
  std::array<uint8_t, 768> cmap{};
  std::array<int, 256> index_of{};      // palette character -> colour index, -1 if none
  int colours = 0;                      // including colour 0
};

bool load_art(const std::string& dir, int width, int height, Picture& pic);
bool write_ppm(const std::string& path, const Picture& pic, int scale);

}  // namespace databuild
