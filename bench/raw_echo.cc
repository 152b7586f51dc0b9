// The floor that the console's key to echo is held to: a terminal in raw
// mode, one byte read and written back, nothing else. Says "R" once ready.
#include <termios.h>
#include <unistd.h>

int main() {
  termios mode;
  if (tcgetattr(0, &mode) != 0) return 1;
  cfmakeraw(&mode);
  if (tcsetattr(0, TCSANOW, &mode) != 0) return 1;
  if (write(1, "R", 1) != 1) return 1;
  char byte;
  while (read(0, &byte, 1) == 1)
    if (write(1, &byte, 1) != 1) return 1;
}
