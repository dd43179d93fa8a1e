// SPDX-License-Identifier: GPL-2.0-or-later
// The level rules checked before a level is written.
#pragma once

// Null when the LevelMap passes, otherwise the first failing rule's message.
const char* validate_level();
