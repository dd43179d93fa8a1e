// SPDX-License-Identifier: GPL-2.0-or-later
// Every module's results have words of their own: each value a text, no two
// alike, so a message always says which failure it was.
#include "base/paths.h"
#include "base/safe_files.h"
#include "editors/level_rules.h"
#include "media/canvas.h"
#include "media/gfx_sets.h"
#include "media/ilbm_read.h"
#include "media/sound.h"
#include "media/ilbm_write.h"
#include "media/window.h"
#include "shell/game_run.h"
#include "shell/level_file.h"
#include "shell/level_pack.h"
#include "shell/level_store.h"
#include "shell/user_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>

namespace {

// Checks that the functions giving words to result enums return, for each listed value, a text
// that is not null, not empty and unlike the others of that enum. The helper takes one such
// function and a list of values, calls it on each in turn and collects the words; the test below
// runs it once per enum. The lists are written by hand, so a value left out of its list goes
// unchecked here. Result is deduced from both arguments, so a list of another enum's values does
// not compile.
template <typename Result>
void expect_distinct_texts(const char* (*text)(Result), std::initializer_list<Result> values) {
  // Holds copies of the words and compares them by content, so equal texts clash even as separate
  // literals at different addresses.
  std::set<std::string> seen;
  for (Result value : values) {
    const char* words = text(value);
    // strlen and the set's string both need a real pointer, so a null ends the helper here. ASSERT
    // returns from this function only; the test still goes on to its next enum.
    ASSERT_NE(words, nullptr) << int(value);
    EXPECT_GT(std::strlen(words), 0u) << int(value);
    // insert gives false in second when the words are already there. Being an EXPECT, it lets the
    // loop run on, so one run shows each clash; a value listed twice would fail here too.
    EXPECT_TRUE(seen.insert(words).second) << "two results read \"" << words << "\"";
  }
}

}  // namespace

TEST(FailureTexts, EachResultHasWordsOfItsOwn) {
  // Success is listed with the failures, so OK needs words as well and no failure may reuse them.
  expect_distinct_texts(level_load_text, {LevelLoad::OK, LevelLoad::OUT_OF_RANGE, LevelLoad::ABSENT,
                                          LevelLoad::NOT_A_LAYOUT, LevelLoad::UNREADABLE});
  expect_distinct_texts(level_file_status_text,
                        {LevelFileStatus::OK, LevelFileStatus::BAD_WORDS, LevelFileStatus::TOO_LONG,
                         LevelFileStatus::BAD_LAYOUT, LevelFileStatus::BAD_MOVIE, LevelFileStatus::NO_ROOM,
                         LevelFileStatus::NO_TEXT_FORM, LevelFileStatus::MOVIE_TOO_SHORT,
                         LevelFileStatus::MOVIE_NO_ESCAPE, LevelFileStatus::MOVIE_WRONG_SCORE});
  expect_distinct_texts(ilbm_write_text,
                        {IlbmWrite::OK, IlbmWrite::CANNOT_CREATE, IlbmWrite::WRITE_FAILED, IlbmWrite::TAKEN});
  expect_distinct_texts(display_status_text, {DisplayStatus::OK, DisplayStatus::NO_MEMORY, DisplayStatus::NO_SDL,
                                              DisplayStatus::MODE_KEPT, DisplayStatus::NO_MODE});
  expect_distinct_texts(ilbm_read_text, {IlbmRead::OK, IlbmRead::NO_MEMORY, IlbmRead::CANNOT_OPEN, IlbmRead::NOT_IFF,
                                         IlbmRead::REFUSED});
  expect_distinct_texts(set_load_text, {SetLoad::OK, SetLoad::PICTURE_UNREAD, SetLoad::WRONG_SIZE, SetLoad::NO_CMAP,
                                        SetLoad::COLOUR_PAST_CMAP, SetLoad::COLOUR_0_NOT_BLACK, SetLoad::NO_MEMORY});
  expect_distinct_texts(sound_status_text, {SoundStatus::OPEN, SoundStatus::NO_DEVICE, SoundStatus::EFFECT_MISSING,
                                            SoundStatus::EFFECT_UNREADABLE, SoundStatus::NO_MEMORY});
  expect_distinct_texts(file_copy_text, {FileCopy::OK, FileCopy::SOURCE_NOT_OPENED, FileCopy::DESTINATION_NOT_CREATED,
                                         FileCopy::WRITE_FAILED, FileCopy::READ_FAILED});
  expect_distinct_texts(user_files_set_up_text,
                        {UserFilesSetUp::READY, UserFilesSetUp::NO_USER_DIR, UserFilesSetUp::STORE_PATH_TOO_LONG,
                         UserFilesSetUp::STORE_NOT_A_FILE, UserFilesSetUp::STORE_NOT_COPIED,
                         UserFilesSetUp::CONFIG_NOT_A_FILE, UserFilesSetUp::CONFIG_NOT_CREATED});
  // FileStatus also has a NOT_REGULAR, a READ_ONLY and an IO_ERROR. Each call starts with an empty
  // set, so texts may repeat between the two enums, but not within one.
  expect_distinct_texts(store_status_text,
                        {StoreStatus::OK, StoreStatus::CANNOT_OPEN, StoreStatus::SHORT_HEADER, StoreStatus::BAD_MAGIC,
                         StoreStatus::CANNOT_OPEN_FOR_WRITE, StoreStatus::BAD_INDEX, StoreStatus::CANNOT_CREATE_TEMP,
                         StoreStatus::DAMAGED, StoreStatus::BAD_LENGTH, StoreStatus::READ_ONLY,
                         StoreStatus::NOT_REGULAR, StoreStatus::TEMP_IN_WAY, StoreStatus::BUSY,
                         StoreStatus::IO_ERROR});
  expect_distinct_texts(file_status_text,
                        {FileStatus::OK, FileStatus::MISSING, FileStatus::NOT_REGULAR, FileStatus::IS_LINK,
                         FileStatus::READ_ONLY, FileStatus::IN_WAY, FileStatus::CANNOT_OPEN, FileStatus::IO_ERROR,
                         FileStatus::CANNOT_RENAME});
  expect_distinct_texts(level_rule_text,
                        {LevelRule::PASSES, LevelRule::ONE_HERO, LevelRule::AT_MOST_5_ENEMIES,
                         LevelRule::FLASHING_UP_TO_3, LevelRule::FLASHING_0_OR_3, LevelRule::HIDDEN_UP_TO_3,
                         LevelRule::HIDDEN_0_OR_3, LevelRule::OBJECT_WITH_ESCAPE, LevelRule::TOP_ROW_OPEN});
  expect_distinct_texts(pack_open_text, {PackOpen::OK, PackOpen::BAD_NAME, PackOpen::NOT_SOUND, PackOpen::PATH_TOO_LONG,
                                         PackOpen::UNREADABLE, PackOpen::NAME_TAKEN, PackOpen::NO_DIRECTORY,
                                         PackOpen::WORDS_DAMAGED, PackOpen::NOT_WRITTEN, PackOpen::NO_SUCH_PACK});
  expect_distinct_texts(name_fault_text, {NameFault::NONE, NameFault::EMPTY, NameFault::TOO_LONG, NameFault::LEADING_DOT,
                                          NameFault::HAS_SLASH, NameFault::CONTROL_CHARACTER});
  // Two values make one comparison: the OK text goes in first, and the NO_MEMORY text must differ
  // from it.
  expect_distinct_texts(canvas_status_text, {CanvasStatus::OK, CanvasStatus::NO_MEMORY});
}
