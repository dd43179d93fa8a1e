// SPDX-License-Identifier: GPL-2.0-or-later
// ILBM writer.
#pragma once
#include <cstddef>
#include <cstdint>

// The widest picture write_ilbm takes.
constexpr int ILBM_MAX_WIDTH = 640;

// Gives row y of a picture, w bytes of colour indices.
using RowSource = void (*)(int y, uint8_t* out);

// 0 when written; 1 when the file cannot be created (or w is not 1 to 640),
// then nothing is written; 2 when a write failed, then the file at path is
// left as it was.
int write_ilbm(const char* path, int w, int h, RowSource source, const uint8_t* cmap);
// Packs one plane row; returns the packed length (out holds at least 2n bytes).
int pack_byterun1(const uint8_t* row, int n, uint8_t* out);
// A new picture at path, never over anything already there: write_ilbm's
// results, and 3 when something is at path already.
int write_new_ilbm(const char* path, int w, int h, RowSource source, const uint8_t* cmap);
