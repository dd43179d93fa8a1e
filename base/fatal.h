// SPDX-License-Identifier: GPL-2.0-or-later
// Leaving the program on a fault it cannot go on from.
#pragma once

// What fatal_exit does before it exits (the program frees its buffers);
// nothing until set.
void set_fatal_cleanup(void (*cleanup)());
// Cleans up, flushes every stream and exits with status.
[[noreturn]] void fatal_exit(int status);
