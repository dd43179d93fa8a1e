// SPDX-License-Identifier: GPL-2.0-or-later
// Entry point: everything lives in the core library so tests can drive it.
#include "shell/startup.h"

int main(int argc, char** argv) { return burrowkin_main(argc, argv); }
