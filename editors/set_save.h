// SPDX-License-Identifier: GPL-2.0-or-later
// Saving an edited graphics set into the user directory.
#pragma once
#include <cstdint>

// Row y of the set save_gfx_set writes (the ILBM writer's row source).
void set_row_source(int y, uint8_t* out);
// Writes gfx_sets[set] into the user directory; write_ilbm's result.
int save_gfx_set(int set);
