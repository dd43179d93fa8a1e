// SPDX-License-Identifier: GPL-2.0-or-later
// Graphics sets: four 320 x 200 pictures cut into tiles, merged into one palette.
#include "media/gfx_sets.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/display.h"
#include "media/ilbm_read.h"
#include "base/log.h"
#include "base/paths.h"

// Turns four pictures into tiles that share one screen palette. load_gfx_set reads a file through
// the shared picture buffer and, once check_set_picture accepts it, copies the pixels and colour
// map into gfx_sets[k]. merge_set_colours then adds the colours the set uses to screen_palette and
// fills remap, through which cache_tile writes screen colours into tile_cache. The order is
// therefore load, merge, build: tiles cached before a merge carry the old remap.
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
// Points at a literal or a static buffer, so the words outlive the call that set them; a success
// leaves them as they were.
const char* last_message = "";

SetLoad failed(SetLoad result, const char* words) {
  last_message = words;
  return result;
}

SetLoad set_fault(SetLoad result, const char* format, ...) __attribute__((format(printf, 2, 3)));
SetLoad set_fault(SetLoad result, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  return failed(result, message);
}

}  // namespace

const char* set_load_text(SetLoad result) {
  switch (result) {
    case SetLoad::OK: return "the set is loaded";
    case SetLoad::PICTURE_UNREAD: return "the picture does not read";
    case SetLoad::WRONG_SIZE: return "the picture is not 320 x 200 pixels";
    case SetLoad::NO_CMAP: return "the picture has no colour map";
    case SetLoad::COLOUR_PAST_CMAP: return "the picture uses a colour its colour map does not have";
    case SetLoad::COLOUR_0_NOT_BLACK: return "the picture's colour 0 is not black";
    case SetLoad::NO_MEMORY: return "there is no memory for the set";
  }
  return "unknown";
}

const char* set_load_message() { return last_message; }

// Judges what the last read left in picture_buffer and picture_cmap. The size test comes first
// because the pixel scan below covers exactly SET_BYTES.
SetLoad check_set_picture() {
  if (picture_width() != SET_WIDTH || picture_height() != SET_HEIGHT)
    return set_fault(SetLoad::WRONG_SIZE, "it is %d x %d pixels; a graphics set is %d x %d\n", picture_width(),
                     picture_height(), SET_WIDTH, SET_HEIGHT);
  const int colours = picture_colours();
  if (colours == 0) return failed(SetLoad::NO_CMAP, "it has no CMAP (colour map); a graphics set needs one\n");
  int highest = 0;
  for (int i = 0; i < SET_BYTES; ++i)
    if (picture_buffer[i] > highest) highest = picture_buffer[i];
  // Colours count from 0: with a CMAP of 32, pixel value 31 passes and 32 is refused.
  if (highest >= colours)
    return set_fault(SetLoad::COLOUR_PAST_CMAP, "its pixels use colour %d, but its CMAP has only %d colours\n",
                     highest, colours);
  if (picture_cmap[0] || picture_cmap[1] || picture_cmap[2])
    return set_fault(SetLoad::COLOUR_0_NOT_BLACK,
                     "its colour 0 is %d,%d,%d; a graphics set needs black there (the background and the text's)\n",
                     picture_cmap[0], picture_cmap[1], picture_cmap[2]);
  return SetLoad::OK;
}

SetLoad load_gfx_set(int k) {
  GfxSet& set = gfx_sets[k];
  SetLoad result = read_ilbm(set_file_names[k]) == IlbmRead::OK ? check_set_picture() : SetLoad::PICTURE_UNREAD;
  if (result != SetLoad::OK) {
    const char* why = result == SetLoad::PICTURE_UNREAD ? ilbm_read_message() : last_message;
    // A buffer of its own, since why may point into message and snprintf must not read from the
    // buffer it writes.
    static char named[sizeof message];
    snprintf(named, sizeof named, "%s:%s", set_file_names[k], why);
    return failed(result, named);
  }
  // A reload reuses the set's buffer, and a refused picture has returned by now, leaving the
  // earlier one intact.
  if (!set.picture) {
    set.picture = static_cast<uint8_t*>(malloc(SET_BYTES));
    if (!set.picture) return failed(SetLoad::NO_MEMORY, SET_NO_MEMORY);
  }
  memcpy(set.picture, picture_buffer, SET_BYTES);
  memcpy(set.cmap, picture_cmap, sizeof set.cmap);
  return SetLoad::OK;
}

void merge_set_colours(int k) {
  GfxSet& set = gfx_sets[k];
  set.remap[0] = 0;
  if (!set.picture) return;
  int count[256] = {};
  for (int i = 0; i < SET_BYTES; ++i) ++count[set.picture[i]];
  if (screen_colour_count < 1) screen_colour_count = 1;   // entry 0 stays black
  for (int c = 1; c < 256; ++c) {
    // Unused colours take no palette entry; their remap value stays stale, but no pixel looks it
    // up.
    if (count[c] == 0) continue;
    const uint8_t* rgb = set.cmap + 3 * c;
    // 0 can mean "not found" because the search starts at entry 1.
    int found = 0;
    for (int j = 1; j < screen_colour_count && !found; ++j)
      if (memcmp(screen_palette + 3 * j, rgb, 3) == 0) found = j;
    if (!found) {
      found = screen_colour_count;
      memcpy(screen_palette + 3 * found, rgb, 3);
      // The count stops at 255, so once entries 1 to 254 are taken, each further new colour
      // overwrites entry 255 and shares it.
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
  // Tiles run row by row, 12 across: tile 13 starts one tile right and one tile down.
  const uint8_t* in = set.picture + TILE_SIZE * (n % TILES_ACROSS) + SET_WIDTH * TILE_SIZE * (n / TILES_ACROSS);
  for (int y = 0; y < TILE_SIZE; ++y, in += SET_WIDTH)
    for (int x = 0; x < TILE_SIZE; ++x) *out++ = in[x] ? set.remap[in[x]] : 0;
}

void build_tile_cache() {
  // Slots run set after set: slot 100 is tile 4 of set 1.
  for (int i = 0; i < TILE_SLOTS; ++i) cache_tile(i / SET_TILES, i % SET_TILES, i);
  ++tile_cache_version;
}

void free_gfx_sets() {
  for (GfxSet& set : gfx_sets) {
    free(set.picture);
    // Null makes the next load allocate again and cache_tile write blank tiles.
    set.picture = nullptr;
  }
}
