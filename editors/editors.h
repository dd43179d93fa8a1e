// SPDX-License-Identifier: GPL-2.0-or-later
// Tells the shell about the animator and the level editor.
#pragma once

void register_editors();
