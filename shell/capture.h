// SPDX-License-Identifier: GPL-2.0-or-later
// Screen captures: the picture as an ILBM file in the working directory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/ilbm_write.h"

// Row y of the picture (the ILBM writer's row source).
void screen_row_source(int y, uint8_t* out);
// Writes the screen to the first free "cap%03d.lbm" in the working directory;
// the writer's result. The name written goes to written when it is given.
IlbmWrite capture_screen(char* written = nullptr, size_t written_size = 0);
