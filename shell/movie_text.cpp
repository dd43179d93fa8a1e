// SPDX-License-Identifier: GPL-2.0-or-later
// The text form of a movie, so master movies can be read and reviewed.
#include "shell/movie_text.h"
#include "shell/movie.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns a movie's text into its bytes and its bytes back into text. The parser walks the text line
// by line, fills the fixed header from the score, name and phase lines, then appends two bytes for
// each count:Action pair; its numbers go through one strict reader that works on a bounded stretch
// of text. A bad line stops it with a message and the negative line number. The formatter gets the
// header from read_movie_header and writes the same layout.
static bool parse_int(const char* s, const char* end, long lo, long hi, long* value) {
  while (s < end && *s == ' ') s++;
  if (s == end) return false;
  char buf[32];
  size_t n = size_t(end - s);
  // strtol needs an ended string and could read on past end, so the stretch is copied; one of 32
  // characters or more, trailing blanks included, is refused.
  if (n >= sizeof buf) return false;
  memcpy(buf, s, n);
  buf[n] = 0;
  while (n > 0 && (buf[n - 1] == ' ' || buf[n - 1] == '\t')) buf[--n] = 0;
  char* stop = nullptr;
  long v = strtol(buf, &stop, 10);
  // No digits at all, or something left after them as in 12x, fails just as a value outside lo to
  // hi does.
  if (stop == buf || *stop != 0 || v < lo || v > hi) return false;
  *value = v;
  return true;
}

int parse_movie_text(const char* text, uint8_t* out, int capacity, char* error, size_t error_size) {
  if (capacity < MOVIE_HEADER) {
    snprintf(error, error_size, "no room for a movie");
    return -1;
  }
  // Zeros pad a name shorter than 16 bytes.
  memset(out, 0, MOVIE_HEADER);
  bool have_score = false, have_name = false, have_phase = false;
  int length = MOVIE_HEADER;
  int line = 0;
  const char* p = text;
  while (*p) {
    const char* end = strchr(p, '\n');
    if (!end) end = p + strlen(p);
    const char* stop = end;
    if (stop > p && stop[-1] == '\r') stop--;
    line++;
    const char* s = p;
    while (s < stop && (*s == ' ' || *s == '\t')) s++;
    if (s < stop && *s != ';') {
      long v = 0;
      if (strncmp(s, "score ", 6) == 0) {
        if (!parse_int(s + 6, stop, -2147483647L - 1, 2147483647L, &v)) {
          snprintf(error, error_size, "bad score");
          return -line;
        }
        // Unsigned, so a negative score is split as plain bits: 43450 is stored as ba a9 00 00, -2
        // as fe ff ff ff.
        uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; i++) out[i] = uint8_t(u >> (8 * i));
        have_score = true;
      } else if (strncmp(s, "name ", 5) == 0 || (stop - s == 4 && strncmp(s, "name", 4) == 0)) {
        // One separator is skipped and further blanks belong to the name; the bare word gives an
        // empty name.
        const char* n = s + 4;
        if (n < stop) n++;
        size_t len = size_t(stop - n);
        if (len > 16) {
          snprintf(error, error_size, "name longer than 16 characters");
          return -line;
        }
        // A carriage return or a tab would not read back the same.
        for (size_t k = 0; k < len; k++)
          if (static_cast<unsigned char>(n[k]) < 32 || n[k] == 127) {
            snprintf(error, error_size, "control character in the name");
            return -line;
          }
        memcpy(out + 4, n, len);
        have_name = true;
      } else if (strncmp(s, "phase ", 6) == 0) {
        if (!parse_int(s + 6, stop, 0, 23, &v)) {
          snprintf(error, error_size, "phase must be 0 to 23");
          return -line;
        }
        out[20] = uint8_t(v);
        have_phase = true;
      } else {
        // Whatever is no known keyword counts as pairs, so a misspelt keyword ends up here too.
        if (!(have_score && have_name && have_phase)) {
          snprintf(error, error_size, "score, name and phase must come before the pairs");
          return -line;
        }
        while (s < stop) {
          while (s < stop && (*s == ' ' || *s == '\t')) s++;
          if (s >= stop || *s == ';') break;
          const char* t = s;
          while (t < stop && *t != ' ' && *t != '\t') t++;
          // The search stops at the end of this token, so one without a colon can't borrow the
          // next one's.
          const char* colon = static_cast<const char*>(memchr(s, ':', size_t(t - s)));
          long count = 0, action = 0;
          if (!colon || !parse_int(s, colon, 1, 255, &count) || !parse_int(colon + 1, t, 0, 6, &action)) {
            snprintf(error, error_size, "bad pair '%.*s' (count 1-255 : action 0-6)", int(t - s), s);
            return -line;
          }
          if (length + 2 > capacity || length + 2 > MOVIE_CAPACITY - 1) {
            snprintf(error, error_size, "movie longer than %d bytes", MOVIE_CAPACITY - 1);
            return -line;
          }
          out[length++] = uint8_t(count);
          out[length++] = uint8_t(action);
          s = t;
        }
      }
    }
    // The last line may lack a newline; stepping over the terminator would read beyond the text.
    if (!*end) break;
    p = end + 1;
  }
  if (!(have_score && have_name && have_phase)) {
    snprintf(error, error_size, "score, name and phase are all needed");
    // One past the last line read, so even an empty text gives -1 and not 0, which is no error.
    return -(line + 1);
  }
  if (error_size) error[0] = 0;
  return length;
}

int format_movie_text(const uint8_t* bytes, int length, char* out, size_t out_size) {
  if (length < MOVIE_HEADER) return -1;
  MovieHeader h = read_movie_header(bytes);
  size_t n = 0;
  int w = snprintf(out, out_size, "score %d\nname %s\nphase %d\n", int(h.score), h.name, h.phase);
  if (w < 0 || size_t(w) >= out_size) return -1;
  n = size_t(w);
  int in_line = 0;
  for (int i = MOVIE_HEADER; i + 1 < length; i += 2) {
    w = snprintf(out + n, out_size - n, "%s%d:%d", in_line ? " " : "", bytes[i], bytes[i + 1]);
    if (w < 0 || size_t(w) >= out_size - n) return -1;
    n += size_t(w);
    if (++in_line == 12) {
      // Room for the newline and the final zero.
      if (n + 2 > out_size) return -1;
      out[n++] = '\n';
      in_line = 0;
    }
  }
  if (in_line) {
    if (n + 2 > out_size) return -1;
    out[n++] = '\n';
  }
  out[n] = 0;
  return int(n);
}
