// One run of cells at a window position.
#include "screen/write_cells.h"

#include <algorithm>
#include <vector>

#include "platform/display.h"
#include "screen/console.h"

// Coordinates are converted to absolute ones. For example, a window with left 10 and column 5
// gives x 14. A start before the window or past its right or bottom edge writes nothing. With
// right 70, an 80-character text at x 14 yields 57 cells.
void WriteCellsAt(std::string_view text, int column, int row, uint8_t attribute) {
  const ConsoleState& con = gConsole;
  int x = con.left + column - 1;  // absolute, 1-based
  int y = con.top + row - 1;
  if (column < 1 || row < 1 || y > con.bottom || x > con.right) return;
  int count = std::min<int>(static_cast<int>(text.size()), con.right - x + 1);
  if (count <= 0) return;
  std::vector<uint8_t> cells(static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    cells[2 * i] = static_cast<uint8_t>(text[i]);
    cells[2 * i + 1] = attribute;
  }
  DisplayWriteCells(y - 1, x - 1, cells.data(), count);
}
