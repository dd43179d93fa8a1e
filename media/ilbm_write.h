// SPDX-License-Identifier: GPL-2.0-or-later
// ILBM writer.
#pragma once
#include <cstddef>
#include <cstdint>

// The widest picture write_ilbm takes.
constexpr int ILBM_MAX_WIDTH = 640;

// Gives row y of a picture, w bytes of colour indices.
using RowSource = void (*)(int y, uint8_t* out);

// What a write came to. CANNOT_CREATE: the file cannot be created (or w
// is not 1 to 640), nothing is written; WRITE_FAILED: the file at path is
// left as it was; TAKEN: write_new_ilbm found something at path.
enum class IlbmWrite : uint8_t { OK, CANNOT_CREATE, WRITE_FAILED, TAKEN };
const char* ilbm_write_text(IlbmWrite result);

IlbmWrite write_ilbm(const char* path, int w, int h, RowSource source, const uint8_t* cmap);
// Packs one plane row; returns the packed length (out holds at least 2n bytes).
int pack_byterun1(const uint8_t* row, int n, uint8_t* out);
// A new picture at path, never over anything already there.
IlbmWrite write_new_ilbm(const char* path, int w, int h, RowSource source, const uint8_t* cmap);
