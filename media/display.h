// SPDX-License-Identifier: GPL-2.0-or-later
// The display: the window (media/window.h) and the canvas it shows
// (media/canvas.h), for modules that use both.
#pragma once
#include "media/canvas.h"
#include "media/window.h"
