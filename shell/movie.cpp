// Movies: the movie buffer, playback, recording and storing a level's best run. (placeholder until written)
#include "shell/movie.h"
#include <cstdlib>

const uint8_t BUILTIN_MOVIE[BUILTIN_MOVIE_LENGTH] = {};
MovieState movie;
bool fill_movie_buffer() { return false; }
int next_movie_action() { return 0; }
void record_action(int action) {}
void store_movie() {}
int movie_ticks(const uint8_t* data, int length) { return 0; }
