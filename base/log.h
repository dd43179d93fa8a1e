// SPDX-License-Identifier: GPL-2.0-or-later
// The log, BURKINFO.LOG in the working directory.
#pragma once
#include "base/paths.h"
#include "base/safe_files.h"

// Appends to BURKINFO.LOG, opened (emptied) by the first message of a run.
// Each message is one whole line (a line feed is added when it has none);
// messages longer than LOG_LINE_SIZE - 1 are cut and end in "...".
constexpr int LOG_LINE_SIZE = 2 * PATH_SIZE + 128;
void log_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Closes the log, so the next message starts a fresh one (tests).
void close_log();
// No log from here on: the tool reports on its own output instead.
void disable_log();

// Says on standard error and in the log that the player's file at path was
// refused and why (status as open_regular gives it), so a start that ends or
// a setting that is lost has its reason where the player looks.
void report_refused_file(const char* path, FileStatus status);
