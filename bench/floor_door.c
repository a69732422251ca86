/* The least a door run as a process per call must do, to measure the door
 * against: read the drop file, open the caller's line (the device or fd:N
 * that TRESK_COM1 names, else standard input and output), put a device
 * into raw mode, print a prompt and echo keys until Q, a hang-up or five idle
 * minutes. */

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static void Send(int fd, const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= (size_t)n;
  }
}

int main(void) {
  char drop[4096];
  int file = open("DOOR.SYS", O_RDONLY | O_CLOEXEC);
  if (file < 0) return 1;
  ssize_t size = read(file, drop, sizeof drop - 1);
  close(file);
  if (size <= 0) return 1;
  drop[size] = '\0';
  /* The caller's name is the tenth line. */
  char* name = drop;
  for (int line = 1; line < 10 && name; ++line) {
    name = strchr(name, '\n');
    if (name) ++name;
  }
  if (!name) return 1;
  name[strcspn(name, "\r\n")] = '\0';

  const char* path = getenv("TRESK_COM1");
  int in = 0, out = 1;
  if (path && strncmp(path, "fd:", 3) == 0) {
    in = out = atoi(path + 3);
  } else if (path) {
    in = out = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (in < 0) return 1;
  }
  struct termios mode;
  if (tcgetattr(in, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(in, TCSANOW, &mode);
  }

  char prompt[256];
  int length =
      snprintf(prompt, sizeof prompt, "\fHello, %s - Your Whim ? ", name);
  Send(out, prompt, (size_t)length);
  struct pollfd line = {in, POLLIN, 0};
  for (;;) {
    if (poll(&line, 1, 300000) <= 0) return 0;
    char keys[256];
    ssize_t n = read(in, keys, sizeof keys);
    if (n <= 0) return 0;
    Send(out, keys, (size_t)n);
    if (memchr(keys, 'Q', (size_t)n)) return 0;
  }
}
