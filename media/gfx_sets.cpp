// SPDX-License-Identifier: GPL-2.0-or-later
// Graphics sets: four 320 x 200 pictures cut into tiles, merged into one palette.
#include "media/gfx_sets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/display.h"
#include "media/ilbm_read.h"
#include "base/log.h"
#include "base/paths.h"

char set_file_names[GFX_SET_COUNT][SET_NAME_MAX + 1];

GfxSet gfx_sets[GFX_SET_COUNT];

namespace {

constexpr int SET_BYTES = SET_WIDTH * SET_HEIGHT;
constexpr int TILES_ACROSS = 12;
constexpr int LAST_ENTRY = 255;   // overflow entry: written, never searched
static_assert(SET_BYTES == PICTURE_BYTES, "a set is one whole picture buffer");
static_assert(TILES_ACROSS * TILE_SIZE <= SET_WIDTH && (SET_TILES / TILES_ACROSS) * TILE_SIZE <= SET_HEIGHT,
              "the tile grid lies inside the set picture");
static_assert(GFX_SET_COUNT * SET_TILES == TILE_SLOTS, "every tile of every set has a cache slot");
static_assert(sizeof(GfxSet::cmap) == sizeof picture_cmap, "a set keeps the whole colour map");

const char SET_NO_MEMORY[] = "Could not allocate memory for gfx set.\n";
char message[SET_NAME_MAX + 256];
char set_fault[200];

}  // namespace

const char* check_set_picture() {
  if (picture_width() != SET_WIDTH || picture_height() != SET_HEIGHT) {
    snprintf(set_fault, sizeof set_fault, "it is %d x %d pixels; a graphics set is %d x %d\n", picture_width(),
             picture_height(), SET_WIDTH, SET_HEIGHT);
    return set_fault;
  }
  const int colours = picture_colours();
  if (colours == 0) return "it has no CMAP (colour map); a graphics set needs one\n";
  int highest = 0;
  for (int i = 0; i < SET_BYTES; ++i)
    if (picture_buffer[i] > highest) highest = picture_buffer[i];
  if (highest >= colours) {
    snprintf(set_fault, sizeof set_fault, "its pixels use colour %d, but its CMAP has only %d colours\n", highest,
             colours);
    return set_fault;
  }
  if (picture_cmap[0] || picture_cmap[1] || picture_cmap[2]) {
    snprintf(set_fault, sizeof set_fault,
             "its colour 0 is %d,%d,%d; a graphics set needs black there (the background and the text's)\n",
             picture_cmap[0], picture_cmap[1], picture_cmap[2]);
    return set_fault;
  }
  return nullptr;
}

const char* load_gfx_set(int k) {
  GfxSet& set = gfx_sets[k];
  const char* failure = read_ilbm(set_file_names[k]);
  if (!failure) failure = check_set_picture();
  if (failure) {
    snprintf(message, sizeof message, "%s:%s", set_file_names[k], failure);
    return message;
  }
  if (!set.picture) {
    set.picture = static_cast<uint8_t*>(malloc(SET_BYTES));
    if (!set.picture) return SET_NO_MEMORY;
  }
  memcpy(set.picture, picture_buffer, SET_BYTES);
  memcpy(set.cmap, picture_cmap, sizeof set.cmap);
  return nullptr;
}

void merge_set_colours(int k) {
  GfxSet& set = gfx_sets[k];
  set.remap[0] = 0;
  if (!set.picture) return;
  int count[256] = {};
  for (int i = 0; i < SET_BYTES; ++i) ++count[set.picture[i]];
  if (screen_colour_count < 1) screen_colour_count = 1;   // entry 0 stays black
  for (int c = 1; c < 256; ++c) {
    if (count[c] == 0) continue;
    const uint8_t* rgb = set.cmap + 3 * c;
    int found = 0;
    for (int j = 1; j < screen_colour_count && !found; ++j)
      if (memcmp(screen_palette + 3 * j, rgb, 3) == 0) found = j;
    if (!found) {
      found = screen_colour_count;
      memcpy(screen_palette + 3 * found, rgb, 3);
      if (screen_colour_count < LAST_ENTRY) ++screen_colour_count;
    }
    set.remap[c] = uint8_t(found);
  }
}

void cache_tile(int k, int n, int slot) {
  if (!tile_cache) return;
  uint8_t* out = tile_cache + TILE_BYTES * slot;
  const GfxSet& set = gfx_sets[k];
  if (!set.picture) {
    memset(out, 0, TILE_BYTES);
    return;
  }
  const uint8_t* in = set.picture + TILE_SIZE * (n % TILES_ACROSS) + SET_WIDTH * TILE_SIZE * (n / TILES_ACROSS);
  for (int y = 0; y < TILE_SIZE; ++y, in += SET_WIDTH)
    for (int x = 0; x < TILE_SIZE; ++x) *out++ = in[x] ? set.remap[in[x]] : 0;
}

void build_tile_cache() {
  for (int i = 0; i < TILE_SLOTS; ++i) cache_tile(i / SET_TILES, i % SET_TILES, i);
  ++tile_cache_version;
}

void free_gfx_sets() {
  for (GfxSet& set : gfx_sets) {
    free(set.picture);
    set.picture = nullptr;
  }
}
