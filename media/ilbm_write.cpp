// ILBM writer, screen capture and saving a graphics set. (placeholder until written)
#include "media/ilbm_write.h"
#include <cstdlib>

int write_ilbm(const char* path, int w, int h, RowSource source, const uint8_t* cmap) { return 0; }
int pack_byterun1(const uint8_t* row, int n, uint8_t* out) { return 0; }
void screen_row_source(int y, uint8_t* out) {}
void set_row_source(int y, uint8_t* out) {}
void capture_screen() {}
int save_gfx_set() { return 0; }
