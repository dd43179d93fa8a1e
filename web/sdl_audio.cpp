// SPDX-License-Identifier: GPL-2.0-or-later
// What the compiler's SDL 1.2 lacks for sound: WAV files, their conversion, mixing.
#include <SDL/SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long WAV_MAX_BYTES = 16 << 20;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// SDL_RWops over a FILE the game opened; type tells whether closing it
// closes the file too.
constexpr Uint32 RW_FILE = 0x42524b31;
constexpr Uint32 RW_FILE_CLOSED_WITH = 0x42524b32;

int close_file_rw(SDL_RWops* rw) {
  if (rw->type == RW_FILE_CLOSED_WITH) fclose(static_cast<FILE*>(rw->hidden.unknown.data1));
  free(rw);
  return 0;
}

// The rest of an open file, or null; the caller frees it.
uint8_t* read_whole(FILE* f, long* size) {
  uint8_t* bytes = nullptr;
  if (fseek(f, 0, SEEK_END) == 0) {
    long n = ftell(f);
    if (n > 0 && n <= WAV_MAX_BYTES && fseek(f, 0, SEEK_SET) == 0) {
      bytes = static_cast<uint8_t*>(malloc(size_t(n)));
      if (bytes && fread(bytes, 1, size_t(n), f) != size_t(n)) {
        free(bytes);
        bytes = nullptr;
      }
      *size = n;
    }
  }
  return bytes;
}

int bytes_per_sample(SDL_AudioFormat format) { return format == AUDIO_S16LSB ? 2 : 1; }

// One sample of a frame as 8-bit unsigned, the channels averaged.
Uint8 frame_u8(const Uint8* frame, SDL_AudioFormat format, int channels) {
  int sum = 0;
  for (int c = 0; c < channels; ++c) {
    if (format == AUDIO_S16LSB)
      sum += int16_t(le16(frame + 2 * c)) / 256 + 128;
    else if (format == AUDIO_S8)
      sum += int8_t(frame[c]) + 128;
    else
      sum += frame[c];
  }
  return Uint8(sum / channels);
}
}  // namespace

extern "C" {

// Files opened by the game itself, read through their FILE.
SDL_RWops* SDL_RWFromFP(void* fp, SDL_bool autoclose) {
  if (!fp) return nullptr;
  SDL_RWops* rw = static_cast<SDL_RWops*>(calloc(1, sizeof(SDL_RWops)));
  if (!rw) return nullptr;
  rw->type = autoclose ? RW_FILE_CLOSED_WITH : RW_FILE;
  rw->hidden.unknown.data1 = fp;
  rw->close = close_file_rw;
  return rw;
}

// No window icon in a page: the picture is passed over.
SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* src, int freesrc) {
  if (src && freesrc && src->close) src->close(src);
  return nullptr;
}

// PCM WAV files of 8 or 16 bits, as the game's effects are.
SDL_AudioSpec* SDL_LoadWAV_RW(SDL_RWops* src, int freesrc, SDL_AudioSpec* spec, Uint8** audio_buf,
                              Uint32* audio_len) {
  FILE* f = src && (src->type == RW_FILE || src->type == RW_FILE_CLOSED_WITH)
                ? static_cast<FILE*>(src->hidden.unknown.data1)
                : nullptr;
  long size = 0;
  uint8_t* file = f ? read_whole(f, &size) : nullptr;
  if (src && freesrc && src->close) src->close(src);
  if (!file) {
    SDL_SetError("cannot read the sound");
    return nullptr;
  }
  SDL_AudioSpec* result = nullptr;
  if (size >= 12 && memcmp(file, "RIFF", 4) == 0 && memcmp(file + 8, "WAVE", 4) == 0) {
    int channels = 0, bits = 0, rate = 0;
    for (long at = 12; at + 8 <= size;) {
      uint32_t length = le32(file + at + 4);
      if (length > uint32_t(size - at - 8)) break;
      const uint8_t* body = file + at + 8;
      if (memcmp(file + at, "fmt ", 4) == 0 && length >= 16 && le16(body) == 1) {
        channels = le16(body + 2);
        rate = int(le32(body + 4));
        bits = le16(body + 14);
      } else if (memcmp(file + at, "data", 4) == 0 && channels > 0 && channels <= 2 && rate > 0 &&
                 (bits == 8 || bits == 16)) {
        *audio_buf = static_cast<Uint8*>(malloc(length ? length : 1));
        if (!*audio_buf) break;
        memcpy(*audio_buf, body, length);
        *audio_len = length;
        memset(spec, 0, sizeof *spec);
        spec->freq = rate;
        spec->format = bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        spec->channels = Uint8(channels);
        result = spec;
        break;
      }
      at += 8 + long(length) + (length & 1);
    }
  }
  free(file);
  if (!result) SDL_SetError("not a PCM WAV file");
  return result;
}

void SDL_FreeWAV(Uint8* audio_buf) { free(audio_buf); }

// Whatever the game asks for, the effects are converted to the rate the
// browser's device really runs at (it takes nothing below 22050 Hz).
int SDL_BuildAudioCVT(SDL_AudioCVT* cvt, SDL_AudioFormat src_format, Uint8 src_channels, int src_rate,
                      SDL_AudioFormat dst_format, Uint8 dst_channels, int dst_rate) {
  (void)dst_channels;
  memset(cvt, 0, sizeof *cvt);
  int device_rate = EM_ASM_INT({ return SDL.audio ? SDL.audio.freq : 0; });
  if (device_rate > 0) dst_rate = device_rate;
  cvt->src_format = src_format;
  cvt->dst_format = dst_format;
  cvt->filter_index = src_channels ? src_channels : 1;   // the source's channels, for the converter
  cvt->rate_incr = src_rate > 0 ? double(dst_rate) / src_rate : 1.0;
  cvt->len_mult = int(cvt->rate_incr) + 1;
  cvt->len_ratio = cvt->rate_incr / (bytes_per_sample(src_format) * cvt->filter_index);
  cvt->needed = !(src_format == AUDIO_U8 && cvt->filter_index == 1 && src_rate == dst_rate);
  return cvt->needed;
}

int SDL_ConvertAudio(SDL_AudioCVT* cvt) {
  cvt->len_cvt = cvt->len;
  if (!cvt->needed) return 0;
  int frame_bytes = bytes_per_sample(cvt->src_format) * cvt->filter_index;
  int frames = cvt->len / frame_bytes;
  int out_frames = int(frames * cvt->rate_incr);
  if (out_frames > cvt->len * cvt->len_mult) out_frames = cvt->len * cvt->len_mult;
  Uint8* source = static_cast<Uint8*>(malloc(size_t(cvt->len ? cvt->len : 1)));
  if (!source) {
    cvt->len_cvt = 0;
    return -1;
  }
  memcpy(source, cvt->buf, size_t(cvt->len));
  for (int i = 0; i < out_frames; ++i) {
    int from = int(i / cvt->rate_incr);
    if (from >= frames) from = frames - 1;
    cvt->buf[i] = frame_u8(source + from * frame_bytes, cvt->src_format, cvt->filter_index);
  }
  free(source);
  cvt->len_cvt = out_frames;
  return 0;
}

// 8-bit unsigned mixing as SDL does it: add around the middle, clip.
void SDL_MixAudio(Uint8* dst, const Uint8* src, Uint32 len, int volume) {
  for (Uint32 i = 0; i < len; ++i) {
    int sample = (int(src[i]) - 128) * volume / SDL_MIX_MAXVOLUME;
    int mixed = int(dst[i]) + sample;
    dst[i] = Uint8(mixed < 0 ? 0 : mixed > 255 ? 255 : mixed);
  }
}

}  // extern "C"
