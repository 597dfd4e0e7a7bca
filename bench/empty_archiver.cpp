// Stands in for the ZIP stand-in where a benchmark times the door without
// the cost of compressing: "pkzip ... -o NAME ..." writes NAME as an
// empty ZIP archive (its end record alone) and succeeds. Plain libc, so
// that its own start-up is as small as a program's can be.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  static const char kEndRecord[22] = {'P', 'K', 5, 6};
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-o") != 0) continue;
    const int fd = open(argv[i + 1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 15;
    const bool written = write(fd, kEndRecord, sizeof kEndRecord) == static_cast<ssize_t>(sizeof kEndRecord);
    return close(fd) == 0 && written ? 0 : 14;
  }
  return 16;
}
