// The play field: cell codes, the LevelMap and its companions, geometry tables. (placeholder until written)
#include "play/field.h"
#include <cstdlib>

FieldState field;
const uint8_t BUILTIN_LEVEL[PACKED_LEVEL_SIZE] = {};
int32_t column_of_x[640];
int32_t row_of_y[480];
int32_t row_offset_of_y[480];
int32_t x_align_step[640];
int32_t y_align_step[480];
uint8_t tile_variant[MAP_CELLS];
bool shadow_flags[16];
void build_play_tables() {}
int load_level(int n) { return 0; }
LevelStarts convert_layout() { return {}; }
void unpack_level(const uint8_t* packed, uint8_t* map) {}
void pack_level(const uint8_t* map, uint8_t* packed) {}
