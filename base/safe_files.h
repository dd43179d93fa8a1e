// SPDX-License-Identifier: GPL-2.0-or-later
// Opening, creating and replacing the player's files so that a link, a FIFO,
// a device or a stale file in the way can never be turned against the game:
// reads never block and take regular files only; created files are created
// exclusively, never through a link; a replaced file goes to a temporary
// file first and takes the old one's place in one rename.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Results of the operations below: OK, or why not.
enum class FileStatus : uint8_t {
  OK = 0,
  MISSING,        // no such file
  NOT_REGULAR,    // a FIFO, a device or a directory
  IS_LINK,        // a symbolic link where the file should be
  READ_ONLY,      // the file may not be written
  IN_WAY,         // something that is not our stale file holds the temporary name
  CANNOT_OPEN,    // any other reason the file could not be opened or created
  IO_ERROR,       // a read, write, flush or close failed
  CANNOT_RENAME,  // the finished file could not take the old one's place
};
// The status in words, for messages ("is a FIFO, a device or a directory").
const char* file_status_text(FileStatus status);

// Opens an existing regular file read-only; links are followed, FIFOs and
// devices are not waited on. The descriptor, or -1 with *status set.
int open_regular(const char* path, FileStatus* status);

// The same as a stdio stream for reading ("rb"), or null.
#include <cstdio>
FILE* fopen_regular(const char* path);

// Creates a new file that did not exist: never through a link, never over
// anything already there. The descriptor, or -1 with *status set.
int create_new_file(const char* path, mode_t mode, FileStatus* status);

// Every byte or false; reads give the count (less at the end) or -1.
bool write_all(int fd, const void* data, size_t n);
long read_all(int fd, void* buffer, size_t n);

// Whether the file at path may be replaced: absent, or a regular file (not
// a link) that we may write. FileStatus::OK or the reason; *st gets its status
// when it exists (st_mode 0 when absent).
FileStatus check_replaceable(const char* path, struct stat* st);

// The temporary file of a replacement, created exclusively. A regular file
// of ours with one link that a crash left there is removed first; anything
// else in the way is refused (FileStatus::IN_WAY). The catchable termination
// signals are held from here until finish_replace or abandon_replace, so the
// temporary file never outlives the process by a Ctrl-C.
struct Replacement {
  int fd = -1;
  const char* path = nullptr;
  const char* temp = nullptr;
  mode_t mode = 0600;   // of the old file when there was one
  bool have_owner = false;
  uid_t uid = 0;
  gid_t gid = 0;
  sigset_t saved_mask;
  bool removed_stale = false;
};
// Removes temp when it is our own leftover (a regular file of ours with no
// other name); true when it was removed.
bool remove_stale_temp(const char* temp);
// old: the status of the file being replaced (check_replaceable), or null.
FileStatus begin_replace(Replacement* r, const char* path, const char* temp, const struct stat* old,
                         mode_t new_mode);
// Flushes the temporary file, gives it the old file's mode and renames it
// over path. FileStatus::OK, or the reason with the temporary file removed.
FileStatus finish_replace(Replacement* r);

// Every file replaced here (the store, configuration, name, a graphics set)
// is noted; the browser build saves its user directory after a frame that
// replaced one.
void note_file_written();
bool take_file_writes();   // true once per batch of writes
// Removes the temporary file and releases the signals.
void abandon_replace(Replacement* r);

// Holds SIGINT, SIGTERM, SIGHUP and SIGQUIT until release_signals, for any
// stretch that leaves a temporary file behind if it is cut short.
void hold_signals(sigset_t* saved);
void release_signals(const sigset_t* saved);
