// SPDX-License-Identifier: GPL-2.0-or-later
// Saving an edited graphics set into the user directory.
#pragma once
#include <cstdint>

#include "media/ilbm_write.h"

// Row y of the set save_gfx_set writes (the ILBM writer's row source).
void set_row_source(int y, uint8_t* out);
// Writes gfx_sets[set] into the user directory.
IlbmWrite save_gfx_set(int set);
