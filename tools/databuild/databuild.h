// SPDX-License-Identifier: GPL-2.0-or-later
// The data builder: makes the game's data directory from the text sources.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace databuild {

// Each step returns true on success; on failure it has printed a message
// naming the source file and what is wrong.
bool build_sets(const std::string& content, const std::string& out, const std::string& preview);
bool build_icon(const std::string& content, const std::string& out);
// dir/NxN/apps/burrowkin.png for the hicolor theme sizes 16 to 128.
bool build_theme_icons(const std::string& content, const std::string& dir);
bool build_sounds(const std::string& out);
bool build_stores(const std::string& content, const std::string& out);

// Shared helpers.
bool read_text(const std::string& path, std::string& text);
bool write_bytes(const std::string& path, const void* data, size_t size);
// Names (not paths) of the files in dir ending in suffix, sorted; missing
// directory gives an empty list.
std::vector<std::string> list_files(const std::string& dir, const char* suffix);
std::vector<std::string> split_lines(const std::string& text);
void fail(const std::string& where, const std::string& what);

}  // namespace databuild
