// One run of cells in one attribute, written at a position of the current
// console window without moving the cursor (panels drawn row by row).
#pragma once

#include <cstdint>
#include <string_view>

// Writes text at column, row (1-based, relative to the current console
// window) in attribute.  The run is cut at the window's right edge, so a long
// text never spills into the next screen row.
void WriteCellsAt(std::string_view text, int column, int row, uint8_t attribute);
