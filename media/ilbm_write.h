// ILBM writer, screen capture and saving a graphics set.
#pragma once
#include <cstdint>

// Gives row y of a picture, w bytes of colour indices.
using RowSource = void (*)(int y, uint8_t* out);

int write_ilbm(const char* path, int w, int h, RowSource source, const uint8_t* cmap);
// Packs one plane row; returns the packed length (out holds at least 2n bytes).
int pack_byterun1(const uint8_t* row, int n, uint8_t* out);
void screen_row_source(int y, uint8_t* out);
void set_row_source(int y, uint8_t* out);
void capture_screen();
int save_gfx_set();
