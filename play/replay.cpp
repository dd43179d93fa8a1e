// Headless runs: the game's own rule code driven without a display, for (placeholder until written)
#include "play/replay.h"
#include <cstdlib>

bool headless_begin(int level, bool demo, int phase) { return false; }
void headless_frame(int action) {}
bool replay_level(int level, ReplayResult* out) { return false; }
void format_replay(const ReplayResult& result, char* out, size_t out_size) {}
