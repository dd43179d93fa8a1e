// User directory, data search path, configuration file, player name and log. (placeholder until written)
#include "shell/user_files.h"
#include <cstdlib>

char levels_path[PATH_SIZE];
char levels_temp_path[PATH_SIZE];
char set_file_names[4][SET_NAME_MAX + 1];
int up_key, down_key, left_key, right_key, dig_left_key, dig_right_key;
bool build_path(char* out, size_t out_size, const char* name, int n) { return false; }
void config_path(char* out, size_t out_size) {}
void set_up_user_files() {}
void read_config() {}
bool write_config(const char* path) { return false; }
void set_default_config() {}
void load_player_name() {}
void save_player_name() {}
int copy_file(const char* source, const char* destination) { return 0; }
void log_message(const char* format, ...) {}
