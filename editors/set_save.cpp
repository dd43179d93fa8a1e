// SPDX-License-Identifier: GPL-2.0-or-later
// Saving a graphics set.
#include "editors/set_save.h"

#include "base/paths.h"
#include "media/gfx_sets.h"
#include "media/ilbm_write.h"

#include <cstring>

// Writes one graphics set's picture to a file through the ILBM writer: save_gfx_set checks the set
// and its file name, notes the set in source_set, and passes write_ilbm a callback that supplies
// the picture row by row.
static_assert(SET_WIDTH <= ILBM_MAX_WIDTH, "a set fits the writer");

static int source_set = 0;   // the set save_gfx_set writes

// A row outside the picture, or a set without one, comes out as zeros, so out always gets
// SET_WIDTH bytes.
void set_row_source(int y, uint8_t* out) {
  const uint8_t* picture = source_set >= 0 && source_set < GFX_SET_COUNT
                               ? gfx_sets[source_set].picture
                               : nullptr;
  if (picture && y >= 0 && y < SET_HEIGHT)
    memcpy(out, picture + SET_WIDTH * y, SET_WIDTH);
  else
    memset(out, 0, SET_WIDTH);
}

IlbmWrite save_gfx_set(int set) {
  if (set < 0 || set >= GFX_SET_COUNT || !gfx_sets[set].picture) return IlbmWrite::CANNOT_CREATE;
  char path[PATH_SIZE];
  // Only a plain name in the player's directory is ever written.
  if (plain_file_name_fault(set_file_names[set], SET_NAME_MAX) != NameFault::NONE ||
      !build_path(path, sizeof path, set_file_names[set], 0))
    return IlbmWrite::CANNOT_CREATE;
  // Must come before write_ilbm: the row callback gets no set number.
  source_set = set;
  return write_ilbm(path, SET_WIDTH, SET_HEIGHT, set_row_source, gfx_sets[set].cmap);
}
