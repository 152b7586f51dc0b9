/* The bytes of the quick view as the listing programs write them into a
   file: the heading, one line an item, a pause after every 18 items and at
   the end. Buffered; QuickViewEnd writes out what is left. */
#ifndef BENCH_ANCHORS_QUICK_VIEW_H
#define BENCH_ANCHORS_QUICK_VIEW_H

#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char quick_view_out[1 << 16];
static size_t quick_view_used;
static unsigned quick_view_count;

static int QuickViewPut(const char* bytes, size_t n) {
  if (quick_view_used + n > sizeof quick_view_out) {
    if (write(1, quick_view_out, quick_view_used) != (ssize_t)quick_view_used)
      return 0;
    quick_view_used = 0;
  }
  memcpy(quick_view_out + quick_view_used, bytes, n);
  quick_view_used += n;
  return 1;
}

static int QuickViewLine(const char* text) {
  return QuickViewPut(text, strlen(text)) && QuickViewPut("\r\n", 2);
}

static int QuickViewPause(void) {
  char footer[96];
  snprintf(footer, sizeof footer,
           "PRESS ENTER TO CONTINUE . . .           "
           "                 RECORD COUNT: %05u",
           quick_view_count);
  return QuickViewLine(" ") && QuickViewLine(footer);
}

static int QuickViewHeading(void) {
  return QuickViewLine("                               QUICK VIEW") &&
         QuickViewLine(" ") &&
         QuickViewLine("MUSIC TITLE " "                       PACKAGE"
                       "                ARTIST") &&
         QuickViewLine(" ");
}

/* One item: its title (32 bytes), package type (8) and artist (32). */
static int QuickViewItem(const void* title, const void* package,
                         const void* artist) {
  char line[80];
  if (quick_view_count > 0 && quick_view_count % 18 == 0 && !QuickViewPause())
    return 0;
  memset(line, ' ', sizeof line);
  memcpy(line, title, 32);
  memcpy(line + 35, package, 8);
  memcpy(line + 46, artist, 32);
  line[78] = '\r';
  line[79] = '\n';
  ++quick_view_count;
  return QuickViewPut(line, sizeof line);
}

static int QuickViewEnd(void) {
  return QuickViewPause() &&
         write(1, quick_view_out, quick_view_used) == (ssize_t)quick_view_used;
}

#endif
