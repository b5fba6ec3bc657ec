// Where the host puts a window that opens without a place of its own.
#include <gtest/gtest.h>

#include "window_placement.h"

namespace agsi::host::program {
namespace {

TEST(FreeSpot, BesideTheMainWindowElseClearOfItsTablesElseItsCorner) {
  struct Case {
    const char* what;
    QRect screen;
    QRect mainFrame;
    QRect tables;
    std::vector<QRect> taken;
    QSize size;
    QPoint want;
  };
  const QRect desktop(0, 0, 1280, 1024);
  const QRect main(100, 100, 400, 300);  // right edge at x 499, bottom at y 399
  const QRect tables(100, 150, 400, 200);
  const Case cases[] = {
      {"the first window: just right of the main window, at its top", desktop, main, tables, {}, {200, 100},
       {500, 100}},
      {"the second: below the first, nearer than right of it", desktop, main, tables, {QRect(500, 100, 200, 100)},
       {200, 100}, {500, 200}},
      {"a screen filled by the main window: over its menu, not its tables", QRect(0, 0, 500, 400),
       QRect(0, 0, 500, 400), QRect(0, 50, 500, 300), {}, {200, 40}, {300, 0}},
      {"no room at all: the main window's corner", QRect(0, 0, 500, 400), QRect(0, 0, 500, 400),
       QRect(0, 50, 500, 300), {}, {600, 500}, {0, 0}},
  };
  for (const Case& c : cases) {
    const QPoint got = FreeSpot(c.screen, c.mainFrame, c.tables, c.taken, c.size);
    EXPECT_EQ(got, c.want) << c.what << ": got (" << got.x() << "," << got.y() << ")";
  }
}

}  // namespace
}  // namespace agsi::host::program
