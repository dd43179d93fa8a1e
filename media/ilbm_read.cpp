// ILBM reader: FORM ILBM with BMHD, CMAP and a ByteRun1 BODY into 8-bit pixels. (placeholder until written)
#include "media/ilbm_read.h"
#include <cstdlib>

uint8_t* picture_buffer;
uint8_t picture_cmap[768];
const char ILBM_NO_MEMORY[] = "";
const char ILBM_CANNOT_OPEN[] = "";
const char ILBM_NOT_IFF[] = "";
const char* read_ilbm(const char* name) { return nullptr; }
const char* read_ilbm_path(const char* path) { return nullptr; }
int picture_width() { return 0; }
int picture_height() { return 0; }
void free_picture_buffer() {}
