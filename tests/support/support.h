// Helpers shared by the tests: temporary directories, fixtures, running the game.
#pragma once
#include <string>

namespace burk_test {

// Makes a fresh empty directory under the system temp directory, chdirs
// into it and returns its path. The previous working directory is restored
// by leave_temp_dir().
std::string enter_temp_dir(const char* tag);
void leave_temp_dir();

std::string source_dir();   // the repository
std::string binary_dir();   // the build directory

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& bytes);

}  // namespace burk_test
