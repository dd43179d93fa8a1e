// SPDX-License-Identifier: GPL-2.0-or-later
// Opening, creating and replacing the player's files safely.
#include "base/safe_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens, creates and replaces files by descriptor, turning failures into FileStatus values. A
// replacement runs from check_replaceable, whose stat result feeds begin_replace, through the
// caller's writes to the Replacement's fd, to finish_replace or abandon_replace. Termination
// signals stay blocked over that whole stretch, so a begin_replace that succeeded needs one of the
// two to follow. Each finished replacement also sets a flag that take_file_writes reads and
// clears.
constexpr size_t DIR_PATH_SIZE = 4096;

const char* file_status_text(FileStatus status) {
  switch (status) {
    case FileStatus::OK: return "no fault";
    case FileStatus::MISSING: return "does not exist";
    case FileStatus::NOT_REGULAR: return "is not a regular file (a FIFO, a device or a directory)";
    case FileStatus::IS_LINK: return "is a symbolic link";
    case FileStatus::READ_ONLY: return "is read-only";
    case FileStatus::IN_WAY: return "is held by a file that is not ours to replace";
    case FileStatus::CANNOT_OPEN: return "cannot be opened or created";
    case FileStatus::IO_ERROR: return "could not be read or written whole";
    case FileStatus::CANNOT_RENAME: return "could not be put in place";
  }
  return "has an unknown fault";
}

// Sorts the errno of a failed exclusive create; EEXIST is taken out by create_new_file beforehand.
// ENOENT here means a directory on the way to the file is missing, since the file itself was to be
// created.
static FileStatus status_of_errno(int e) {
  switch (e) {
    case ENOENT: return FileStatus::MISSING;
    case ELOOP: return FileStatus::IS_LINK;
    case EISDIR: case ENXIO: case ENODEV: return FileStatus::NOT_REGULAR;
    case EACCES: case EPERM: case EROFS: return FileStatus::READ_ONLY;
  }
  return FileStatus::CANNOT_OPEN;
}

int open_regular(const char* path, FileStatus* status) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *status = errno == ENOENT ? FileStatus::MISSING : FileStatus::CANNOT_OPEN;
    return -1;
  }
  struct stat st;
  // Checked on the open descriptor rather than the path, so the file judged is the very one that
  // will be read, even if the name is changed meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *status = FileStatus::NOT_REGULAR;
    return -1;
  }
  // Regular files never block; clear the flag so reads behave as usual.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *status = FileStatus::OK;
  return fd;
}

FILE* fopen_regular(const char* path) {
  FileStatus status = FileStatus::OK;
  int fd = open_regular(path, &status);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "rb");
  // Until fdopen succeeds the descriptor is still ours to close; afterwards fclose on the stream
  // closes it.
  if (!f) close(fd);
  return f;
}

int create_new_file(const char* path, mode_t mode, FileStatus* status) {
  // O_EXCL fails on any existing entry, a link included, and never follows one.
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    *status = errno == EEXIST ? FileStatus::IN_WAY : status_of_errno(errno);
    return -1;
  }
  *status = FileStatus::OK;
  return fd;
}

// write may take only part of the data, so the loop moves on by what was taken: 100 bytes with 60
// accepted leaves 40 for the next turn. An interrupted call is repeated, and n = 0 succeeds
// without writing.
bool write_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// A count below n means the end of the file came first. An error gives -1 even when some bytes
// have already arrived in buffer.
long read_all(int fd, void* buffer, size_t n) {
  char* p = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += size_t(r);
  }
  return long(got);
}

FileStatus check_replaceable(const char* path, struct stat* st) {
  memset(st, 0, sizeof *st);
  if (lstat(path, st) != 0) {
    bool absent = errno == ENOENT;
    // Leaves st_mode 0, which begin_replace takes as "no old file".
    memset(st, 0, sizeof *st);
    return absent ? FileStatus::OK : FileStatus::CANNOT_OPEN;
  }
  if (S_ISLNK(st->st_mode)) return FileStatus::IS_LINK;
  if (!S_ISREG(st->st_mode)) return FileStatus::NOT_REGULAR;
  // A rename would replace even a file we may not write; the mode bits
  // count for root too, who could write anything.
  if ((st->st_mode & 0222) == 0 || faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) return FileStatus::READ_ONLY;
  return FileStatus::OK;
}

// A signal that arrives while held stays pending and is delivered once the mask allows it. The
// earlier mask goes to saved, so release_signals restores it and a signal the caller had already
// blocked stays blocked.
void hold_signals(sigset_t* saved) {
  sigset_t hold;
  sigemptyset(&hold);
  sigaddset(&hold, SIGINT);
  sigaddset(&hold, SIGTERM);
  sigaddset(&hold, SIGHUP);
  sigaddset(&hold, SIGQUIT);
  sigprocmask(SIG_BLOCK, &hold, saved);
}

void release_signals(const sigset_t* saved) { sigprocmask(SIG_SETMASK, saved, nullptr); }

// Our own leftover from a crash: a plain file of ours with no other name.
static bool stale_temp(const char* temp) {
  struct stat st;
  return lstat(temp, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

bool remove_stale_temp(const char* temp) { return stale_temp(temp) && unlink(temp) == 0; }

// Keeps the path and temp pointers, not copies, so both strings must last until the replacement
// ends. On failure the signals are already released and there is nothing to abandon: calling
// abandon_replace then would unlink whatever holds the temporary name.
FileStatus begin_replace(Replacement* r, const char* path, const char* temp, const struct stat* old,
                         mode_t new_mode) {
  r->path = path;
  r->temp = temp;
  // Only the permission bits carry over: an old st_mode of 0100644 gives 0644, and set-user-ID
  // bits are dropped.
  r->mode = old && old->st_mode ? (old->st_mode & 0777) : new_mode;
  r->have_owner = old && old->st_mode && (old->st_uid != geteuid() || old->st_gid != getegid());
  if (r->have_owner) {
    r->uid = old->st_uid;
    r->gid = old->st_gid;
  }
  r->removed_stale = false;
  // Held before the file is created, so no signal can end the process between the two.
  hold_signals(&r->saved_mask);
  FileStatus status = FileStatus::OK;
  // Private to us while it is being filled; finish_replace sets the final mode.
  r->fd = create_new_file(temp, 0600, &status);
  if (r->fd < 0 && status == FileStatus::IN_WAY && stale_temp(temp) && unlink(temp) == 0) {
    r->removed_stale = true;
    r->fd = create_new_file(temp, 0600, &status);
  }
  if (r->fd < 0) {
    release_signals(&r->saved_mask);
    return status;
  }
  return FileStatus::OK;
}

void abandon_replace(Replacement* r) {
  if (r->fd >= 0) close(r->fd);
  r->fd = -1;
  unlink(r->temp);
  release_signals(&r->saved_mask);
}

// So the rename itself survives a power cut.
static void flush_directory_of(const char* path) {
  char dir[DIR_PATH_SIZE];
  snprintf(dir, sizeof dir, "%s", path);
  char* slash = strrchr(dir, '/');
  // "a/b" gives "a", "/b" keeps its slash and gives "/", and a bare "b" gives ".".
  if (slash == dir) slash[1] = 0;
  else if (slash) *slash = 0;
  else snprintf(dir, sizeof dir, ".");
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

static bool files_written;

void note_file_written() { files_written = true; }

// Several replacements between two calls give a single true.
bool take_file_writes() {
  bool written = files_written;
  files_written = false;
  return written;
}

FileStatus finish_replace(Replacement* r) {
  // The contents reach the disk before the rename, so after a power cut the name does not lead to
  // a half-written file.
  bool ok = fsync(r->fd) == 0;
  if (ok && fchmod(r->fd, r->mode) != 0) ok = false;
  // Root rewriting a player's file gives it back to the player; anyone
  // else cannot, and the file is then theirs, as any new file would be.
  if (ok && r->have_owner) {
    int given = fchown(r->fd, r->uid, r->gid);
    (void)given;
  }
  if (close(r->fd) != 0) ok = false;
  // Marks the descriptor as closed, so abandon_replace below does not close it a second time.
  r->fd = -1;
  if (!ok) {
    abandon_replace(r);
    return FileStatus::IO_ERROR;
  }
  if (rename(r->temp, r->path) != 0) {
    abandon_replace(r);
    return FileStatus::CANNOT_RENAME;
  }
  flush_directory_of(r->path);
  release_signals(&r->saved_mask);
  note_file_written();
  return FileStatus::OK;
}
