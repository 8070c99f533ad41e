// SPDX-License-Identifier: MIT
/* The floor for the whole-process comparison: a static program that does only the
   tool's unavoidable work. It opens the price file and the two outputs, reads the
   input with read(2), writes two buffers of the outputs' sizes and exits. */
#include <fcntl.h>
#include <unistd.h>

#ifndef CROSS_SIZE
#define CROSS_SIZE 3600
#endif
#ifndef DISTANCE_SIZE
#define DISTANCE_SIZE 3600
#endif

static char input[1 << 16];
static char cross[CROSS_SIZE];
static char distance[DISTANCE_SIZE];

int main(void) {
  int const prices = open("pricesperday.txt", O_RDONLY);
  int const cross_file = open("cross.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  int const distance_file = open("distance.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (prices < 0 || cross_file < 0 || distance_file < 0) return 1;
  while (read(prices, input, sizeof input) > 0) {
  }
  if (write(cross_file, cross, sizeof cross) != (ssize_t)sizeof cross) return 1;
  if (write(distance_file, distance, sizeof distance) != (ssize_t)sizeof distance) return 1;
  close(distance_file);
  close(cross_file);
  close(prices);
  return 0;
}
