/* Preloaded into a built program (LD_PRELOAD) to make a real system call
 * fail, for the one end-to-end proof that the POSIX file layer reports a
 * fault of the system itself. Every other fault test injects its faults
 * through the file layer in the test's own process.
 *
 * With TRESK_FLOCK_ERRNO set (e.g. 37, ENOLCK), flock fails with it on
 * every file, or only on files whose name ends with TRESK_FLOCK_FILE when
 * that is set. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int flock_errno = 0;
static const char* flock_file = NULL;

__attribute__((constructor)) static void ReadSettings(void) {
  const char* lock = getenv("TRESK_FLOCK_ERRNO");
  if (lock != NULL && *lock != '\0') flock_errno = (int)strtol(lock, NULL, 10);
  flock_file = getenv("TRESK_FLOCK_FILE");
  if (flock_file != NULL && *flock_file == '\0') flock_file = NULL;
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
  if (LockFails(fd)) {
    errno = flock_errno;
    return -1;
  }
  int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
  return real(fd, operation);
}
