// SPDX-License-Identifier: GPL-2.0-or-later
// Level-complete tally and every change of level in play mode.
#pragma once

void advance_level(bool passed, int step);
