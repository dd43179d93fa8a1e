// The level store: one record file holding every layout and movie. (placeholder until written)
#include "shell/level_store.h"
#include <cstdlib>

int read_record(int index, uint8_t* buffer, int max_length) { return 0; }
int write_record(int index, const uint8_t* data, int length) { return 0; }
bool write_be32(int fd, uint32_t value) { return false; }
