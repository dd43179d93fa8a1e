// Graphics sets: four 320 x 200 pictures cut into tiles, merged into one palette. (placeholder until written)
#include "media/gfx_sets.h"
#include <cstdlib>

GfxSet gfx_sets[GFX_SET_COUNT];
const char* load_gfx_set(int k) { return nullptr; }
void merge_set_colours(int k) {}
void cache_tile(int k, int n, int slot) {}
void build_tile_cache() {}
void free_gfx_sets() {}
