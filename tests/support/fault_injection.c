/* Preloaded into a built program (LD_PRELOAD) to fail one file operation.
 *
 * Counts the calls of open, write, pwrite, ftruncate, fsync and rename on
 * regular files (a terminal, a pipe or /dev/null does not count) and fails
 * call number TRESK_FAIL_AT, counted from 1, with errno TRESK_FAIL_ERRNO
 * (default ENOSPC), doing nothing else for that call. When it fires it
 * appends "N operation\n" to the file TRESK_FAIL_MARK, so a test can tell
 * a run that met the fault from one that finished before reaching it.
 * Without TRESK_FAIL_AT every call passes through.
 *
 * With TRESK_FAIL_SIGNAL set (a signal number, e.g. 9), call number
 * TRESK_FAIL_AT is not failed: the process gets that signal instead, as a
 * node killed at that very operation.
 *
 * With TRESK_FLOCK_ERRNO set (e.g. 37, ENOLCK), flock fails with it on
 * every file, or only on files whose name ends with TRESK_FLOCK_FILE when
 * that is set; such calls are not counted. An ftruncate on a descriptor
 * whose lock failed appends "N unlocked ftruncate" to the mark. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

static long fail_at = -1;
static int fail_errno = ENOSPC;
static long calls = 0;
static int fail_signal = 0;
static int flock_errno = 0;
static const char* flock_file = NULL;
/* Descriptors whose flock was failed. */
static unsigned char unlocked[4096];

__attribute__((constructor)) static void ReadSettings(void) {
  const char* at = getenv("TRESK_FAIL_AT");
  if (at != NULL && *at != '\0') fail_at = strtol(at, NULL, 10);
  const char* number = getenv("TRESK_FAIL_ERRNO");
  if (number != NULL && *number != '\0') {
    fail_errno = (int)strtol(number, NULL, 10);
  }
  const char* signal_number = getenv("TRESK_FAIL_SIGNAL");
  if (signal_number != NULL && *signal_number != '\0') {
    fail_signal = (int)strtol(signal_number, NULL, 10);
  }
  const char* lock = getenv("TRESK_FLOCK_ERRNO");
  if (lock != NULL && *lock != '\0') flock_errno = (int)strtol(lock, NULL, 10);
  flock_file = getenv("TRESK_FLOCK_FILE");
  if (flock_file != NULL && *flock_file == '\0') flock_file = NULL;
}

/* The mark is written with raw system calls, so it is never counted. */
static void Mark(const char* operation) {
  const char* path = getenv("TRESK_FAIL_MARK");
  if (path == NULL || *path == '\0') return;
  char text[128];
  int length = snprintf(text, sizeof text, "%ld %s\n", calls, operation);
  long fd = syscall(SYS_openat, AT_FDCWD, path,
                    O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  syscall(SYS_write, fd, text, (size_t)length);
  syscall(SYS_close, fd);
}

/* Counts one call on a regular file; true when this call must fail, with
 * errno already set. */
static int Fails(int regular, const char* operation) {
  if (!regular) return 0;
  ++calls;
  if (calls != fail_at) return 0;
  int saved = fail_errno;
  Mark(operation);
  if (fail_signal != 0) {
    syscall(SYS_kill, syscall(SYS_getpid), fail_signal);
    return 0;
  }
  errno = saved;
  return 1;
}

static int RegularFd(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

/* An open counts when it would open or create a regular file; it is
 * decided before the call, so a failed call has no effect at all. */
static int RegularPath(int dirfd, const char* path, int flags) {
  struct stat st;
  if (fstatat(dirfd, path, &st, 0) == 0) return S_ISREG(st.st_mode);
  return errno == ENOENT && (flags & O_CREAT) != 0;
}

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

static mode_t ModeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(args, int) : 0;
}

static int OpenAt(const char* name, int dirfd, const char* path, int flags,
                  mode_t mode) {
  if (Fails(RegularPath(dirfd, path, flags), "open")) return -1;
  int (*real)(int, const char*, int, ...) =
      (int (*)(int, const char*, int, ...))Next(name);
  return real(dirfd, path, flags, mode);
}

static int Open(const char* name, const char* path, int flags, mode_t mode) {
  if (Fails(RegularPath(AT_FDCWD, path, flags), "open")) return -1;
  int (*real)(const char*, int, ...) =
      (int (*)(const char*, int, ...))Next(name);
  return real(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return Open("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return Open("open64", path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return OpenAt("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return OpenAt("openat64", dirfd, path, flags, mode);
}

/* The checked forms that _FORTIFY_SOURCE builds call. */
int __open_2(const char* path, int flags) {
  return Open("open", path, flags, 0);
}
int __open64_2(const char* path, int flags) {
  return Open("open64", path, flags, 0);
}

ssize_t write(int fd, const void* bytes, size_t size) {
  if (Fails(RegularFd(fd), "write")) return -1;
  ssize_t (*real)(int, const void*, size_t) =
      (ssize_t (*)(int, const void*, size_t))Next("write");
  return real(fd, bytes, size);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
  if (Fails(RegularFd(fd), "pwrite")) return -1;
  ssize_t (*real)(int, const void*, size_t, off_t) =
      (ssize_t (*)(int, const void*, size_t, off_t))Next("pwrite");
  return real(fd, bytes, size, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off64_t offset) {
  if (Fails(RegularFd(fd), "pwrite")) return -1;
  ssize_t (*real)(int, const void*, size_t, off64_t) =
      (ssize_t (*)(int, const void*, size_t, off64_t))Next("pwrite64");
  return real(fd, bytes, size, offset);
}

static void MarkIfUnlocked(int fd) {
  if (fd >= 0 && fd < (int)sizeof unlocked && unlocked[fd]) {
    Mark("unlocked ftruncate");
  }
}

/* True when the file open on `fd` is one whose lock must fail. */
static int LockFails(int fd) {
  if (flock_errno == 0) return 0;
  if (flock_file == NULL) return 1;
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  size_t want = strlen(flock_file);
  return (size_t)n >= want && strcmp(target + n - want, flock_file) == 0;
}

int flock(int fd, int operation) {
  if (fd >= 0 && fd < (int)sizeof unlocked) unlocked[fd] = 0;
  if (LockFails(fd)) {
    if (fd >= 0 && fd < (int)sizeof unlocked) unlocked[fd] = 1;
    errno = flock_errno;
    return -1;
  }
  int (*real)(int, int) = (int (*)(int, int))Next("flock");
  return real(fd, operation);
}

int ftruncate(int fd, off_t length) {
  MarkIfUnlocked(fd);
  if (Fails(RegularFd(fd), "ftruncate")) return -1;
  int (*real)(int, off_t) = (int (*)(int, off_t))Next("ftruncate");
  return real(fd, length);
}

int ftruncate64(int fd, off64_t length) {
  MarkIfUnlocked(fd);
  if (Fails(RegularFd(fd), "ftruncate")) return -1;
  int (*real)(int, off64_t) = (int (*)(int, off64_t))Next("ftruncate64");
  return real(fd, length);
}

int fsync(int fd) {
  if (Fails(RegularFd(fd), "fsync")) return -1;
  int (*real)(int) = (int (*)(int))Next("fsync");
  return real(fd);
}

int fdatasync(int fd) {
  if (Fails(RegularFd(fd), "fdatasync")) return -1;
  int (*real)(int) = (int (*)(int))Next("fdatasync");
  return real(fd);
}

int rename(const char* from, const char* to) {
  struct stat st;
  int regular = lstat(from, &st) == 0 && S_ISREG(st.st_mode);
  if (Fails(regular, "rename")) return -1;
  int (*real)(const char*, const char*) =
      (int (*)(const char*, const char*))Next("rename");
  return real(from, to);
}
