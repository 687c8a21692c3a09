// Vertical menus with hot letters, values and help lines; the horizontal bar
// menu; the help line on the status row; the menu edges.
#pragma once

#include <cstdint>

struct MenuItem {
  char text[60];        // label; by convention starts with a blank, hot letter in upper case
  int32_t valueColumn;  // width of the label column; the value follows it
  int32_t valueWidth;   // cells of the value column
  int32_t editLength;   // most characters the line editor takes for the value
  int32_t hotLetter;    // 1-based position of the hot letter in text; 0 = none
  char kind;            // 'c' 'd' 'h' 'l' 's' 'p' (text shown masked) 'y' 'o' 'n' 'f' 'g' 'r'
  void (*action)(void* value);  // kinds 'f' and 'g'
  void* value;          // what the item shows and edits (or the argument of action)
};

// The text of the item that ends a menu.
constexpr const char* kMenuEnd = "!END!";

// Fills one item (fields in the order of the record).
void MenuItemSet(MenuItem* item, const char* text, int valueColumn, int valueWidth, int editLength, int hotLetter,
                 char kind, void (*action)(void*), void* value);

struct MenuColors {
  int helpFg, helpBg;
  int textFg, textBg, secondaryFg;
  int borderFg, borderBg;
  int highlightFg, highlightBg;
};

// The menu colours of the configuration (help line in the status-line colours).
MenuColors MenuColorsFromConfig();

// Runs a vertical menu in the box left..right, top..bottom.  Returns -1 after
// exitKey, the index for an 'r' item, index + 1 for a 'g' item, or
// 0x4B00 / 0x4D00 when arrowsLeave is set and Left or Right was pressed (the
// key stays waiting for the caller).  helpLines and editHelpLines hold one
// line per item (either may be null).  initial is the 1-based item selected
// at start (0 = the first); a title opens a framed window on the box.
int32_t MenuRun(int left, int top, int right, int bottom, int statusRow, MenuItem* items,
                const char* const* helpLines, const char* const* editHelpLines, uint16_t exitKey, int rowOffset,
                int columnOffset, int width, const MenuColors& colors, const char* title, int initial,
                bool arrowsLeave);

// Draws the visible part of a menu into the current console window; returns
// the index of the last item.
int MenuDrawItems(int selected, int firstShown, int rowOffset, int columnOffset, const MenuItem* items, int textFg,
                  int textBg, int secondaryFg, int highlightFg, int highlightBg, int width);

// Writes lines[index] at column 1 of the absolute row, padded to 79 columns,
// with the shaded block in column 80; the cursor does not move.
void HelpLine(const char* const* lines, int row, int index, int fg, int bg);
// The row help lines go to: the status line's row, else row 25.
int HelpLineRow();
// One help line in the menu colours on that row.
void HelpLineShow(const char* text);

// The horizontal bar menu: labels ended by "!END!", side by side on one row.
void BarMenuDraw(int columnOffset, const char* const* labels, int row, int selected, int fg, int bg, int selectedFg,
                 int selectedBg);
// Draws the bar and the help line of the selected label, reads one key, moves
// the selection (Right, Left, Home, End) and returns the key.
uint16_t BarMenuStep(int columnOffset, const char* const* labels, const char* const* helpLines, int row,
                     int statusRow, int* selected, const MenuColors& colors);

// Rows of 0xDF / 0xDC from column left to right in the menu border colours.
void MenuEdgeTop(int left, int right, int row);
void MenuEdgeBottom(int left, int right, int row);
