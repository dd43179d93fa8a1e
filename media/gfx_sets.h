// SPDX-License-Identifier: GPL-2.0-or-later
// Graphics sets: four 320 x 200 pictures cut into tiles, merged into one palette.
#pragma once
#include <cstdint>

constexpr int GFX_SET_COUNT = 4;
constexpr int SET_WIDTH = 320;
constexpr int SET_HEIGHT = 200;
constexpr int SET_TILES = 96;
constexpr int SET_NAME_MAX = 255;
// The picture file of each set (from the configuration).
extern char set_file_names[GFX_SET_COUNT][SET_NAME_MAX + 1];

struct GfxSet {
  uint8_t cmap[768];
  uint8_t remap[256];
  uint8_t* picture;   // SET_WIDTH * SET_HEIGHT, allocated at the first load
};
extern GfxSet gfx_sets[GFX_SET_COUNT];

const char* load_gfx_set(int k);
// Whether the picture just read can be a graphics set: 320 x 200, a CMAP
// holding every colour its pixels use, and black as colour 0 (the
// background behind the tiles and the text). Null, or the fault in words
// ending in a line feed.
const char* check_set_picture();
void merge_set_colours(int k);
void cache_tile(int k, int n, int slot);
void build_tile_cache();
void free_gfx_sets();
