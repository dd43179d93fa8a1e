// Start-up, command line, frame loop and the orderly ways out of the program. (placeholder until written)
#include "shell/startup.h"
#include <cstdlib>

char config_file_name[CONFIG_NAME_MAX + 1];
const char* levels_file_name = {};
uint32_t video_flags;
bool sound_enabled;
int current_level;
int start_level;
char player_name[PLAYER_NAME_LEN + 1];
GameMode current_mode;
int pending_ticks;
bool paused;
bool timer_running;
uint8_t frame_counter;
int pointer_x, pointer_y, pointer_buttons, pointer_clicks;
int frame_wait_ms;
int parse_options(int argc, char** argv) { return 0; }
int burrowkin_main(int argc, char** argv) { return 0; }
int start_up(int argc, char** argv) { return 0; }
bool frame_step() { return false; }
Uint32 timer_callback(Uint32 interval) { return 0; }
void start_frame_timer() {}
void stop_frame_timer() {}
void exit_handler() {}
[[noreturn]] void fatal_exit(int status) { std::exit(status); }
void free_resources() {}
