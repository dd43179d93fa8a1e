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

// What came of loading a graphics set or checking its picture.
enum class SetLoad : uint8_t {
  OK,
  PICTURE_UNREAD,       // the picture file does not read (see ilbm_read.h)
  WRONG_SIZE,           // not 320 x 200
  NO_CMAP,              // no colour map
  COLOUR_PAST_CMAP,     // a pixel uses a colour the CMAP does not have
  COLOUR_0_NOT_BLACK,   // the background and the text's colour
  NO_MEMORY,            // no room for the set
};
// The result in words ("the picture has no colour map").
const char* set_load_text(SetLoad result);
// The words of the last load or check that failed, for the player: one line
// ending in a line feed; a load's begin with the picture's file name and a
// colon ("set1.lbm:Cannot open picture file.\n").
const char* set_load_message();
SetLoad load_gfx_set(int k);
// Whether the picture just read can be a graphics set: 320 x 200, a CMAP
// holding every colour its pixels use, and black as colour 0 (the
// background behind the tiles and the text).
SetLoad check_set_picture();
void merge_set_colours(int k);
void cache_tile(int k, int n, int slot);
void build_tile_cache();
void free_gfx_sets();
