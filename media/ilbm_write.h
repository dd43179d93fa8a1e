// SPDX-License-Identifier: GPL-2.0-or-later
// ILBM writer, screen capture and saving a graphics set.
#pragma once
#include <cstddef>
#include <cstdint>

// Gives row y of a picture, w bytes of colour indices.
using RowSource = void (*)(int y, uint8_t* out);

// 0 when written; 1 when the file cannot be created (or w is not 1 to 640),
// then nothing is written; 2 when a write failed, then the file at path is
// left as it was.
int write_ilbm(const char* path, int w, int h, RowSource source, const uint8_t* cmap);
// Packs one plane row; returns the packed length (out holds at least 2n bytes).
int pack_byterun1(const uint8_t* row, int n, uint8_t* out);
void screen_row_source(int y, uint8_t* out);
void set_row_source(int y, uint8_t* out);
// Writes the screen to the first free "cap%03d.lbm" in the working directory;
// write_ilbm's result. The name written goes to written when it is given.
int capture_screen(char* written = nullptr, size_t written_size = 0);
// Writes gfx_sets[set] into the user directory; write_ilbm's result.
int save_gfx_set(int set);
