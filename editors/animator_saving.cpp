// SPDX-License-Identifier: GPL-2.0-or-later
// The animator's saving of sets and its watch over work not yet saved.
#include "editors/animator_saving.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/log.h"
#include "editors/animator.h"
#include "editors/set_save.h"
#include "media/gfx_sets.h"
#include "media/ilbm_write.h"
#include "media/text.h"
#include "shell/modes.h"
#include "shell/notice.h"

namespace {

// What each set held when it was last loaded or saved, so leaving can tell
// whether work would be lost.
uint32_t kept_hash[GFX_SET_COUNT];
bool kept_known;
bool leave_asked;
const char* words_due;   // said at the end of the frame, over what the frame drew

uint32_t set_hash(int k) {
  uint32_t h = 2166136261u;
  auto mix = [&h](const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  };
  mix(gfx_sets[k].cmap, sizeof gfx_sets[k].cmap);
  if (gfx_sets[k].picture) mix(gfx_sets[k].picture, size_t(SET_WIDTH) * SET_HEIGHT);
  return h;
}

bool unsaved_work() {
  for (int k = 0; k < GFX_SET_COUNT; ++k)
    if (kept_known && set_hash(k) != kept_hash[k]) return true;
  return false;
}

constexpr bool fits_notice(const char* words) { return std::char_traits<char>::length(words) <= NOTICE_WIDTH; }
static_assert(fits_notice(ANIMATOR_LEAVE_WARNING) && fits_notice(ANIMATOR_QUIT_WARNING) &&
              fits_notice(ANIMATOR_CLOSE_WARNING), "the words fit the bottom line");

}  // namespace

void saving_forget_kept() { kept_known = false; }

void saving_enter() {
  // The sets as the game loaded them are the saved ones; edits kept in
  // memory from an earlier visit stay unsaved.
  if (!kept_known) {
    for (int k = 0; k < GFX_SET_COUNT; ++k) saving_keep_set(k);
    kept_known = true;
  }
  leave_asked = false;
}

void saving_keep_set(int k) { kept_hash[k] = set_hash(k); }

bool saving_ask_before_leaving(const char* words) {
  if (leave_asked || !unsaved_work()) return false;
  leave_asked = true;
  words_due = words;
  return true;
}

const char* saving_take_words() {
  const char* words = words_due;
  words_due = nullptr;
  return words;
}

bool animator_holds_quit(Game&, QuitBy how) {
  return saving_ask_before_leaving(how == QuitBy::WINDOW ? ANIMATOR_CLOSE_WARNING : ANIMATOR_QUIT_WARNING);
}

// What was written is said on the bottom line (as a screen capture is); a
// failure too, with its reason in the log.
void saving_save_set(Game& game) {
  const IlbmWrite result = save_gfx_set(current_set);
  if (result == IlbmWrite::OK) {
    saving_keep_set(current_set);
    leave_asked = false;
    char words[NOTICE_WIDTH + 1], shown[NOTICE_WIDTH + 1];
    snprintf(words, sizeof words, "SAVED %.*s", NOTICE_WIDTH - 6, set_file_names[current_set]);
    font_text(shown, sizeof shown, words);
    notice_show(game, shown, NOTICE_FRAMES);
    return;
  }
  const char* name = set_file_names[current_set];
  log_message("%s NOT SAVED: %s\n", name, ilbm_write_text(result));
  char words[NOTICE_WIDTH + 1], shown[NOTICE_WIDTH + 1];
  if (strlen(name) + 10 <= NOTICE_WIDTH)
    snprintf(words, sizeof words, "%.*s NOT SAVED", NOTICE_WIDTH - 10, name);
  else
    snprintf(words, sizeof words, "SET NOT SAVED");   // a long name would cut the words off
  font_text(shown, sizeof shown, words);
  notice_show(game, shown, NOTICE_FRAMES);
}
