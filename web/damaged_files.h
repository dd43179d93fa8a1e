// SPDX-License-Identifier: GPL-2.0-or-later
// Damaged files in the browser's user directory, set aside before the game reads them.
#pragma once

// A store that check_store finds damaged goes aside (the page is told); true when one went.
bool set_damaged_store_aside(const char* path);

// A configuration the game had to repair is kept as it was, the repaired one written in its place.
void set_repaired_config_aside();
