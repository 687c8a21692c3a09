// The line editor behind every text, number and file-name input, and the
// standard one-line prompt box.
#pragma once

#include <cstdint>

// Lists of characters or scan codes end with -1.
constexpr int32_t kListEnd = -1;

// Edits text in place at the console cursor (text holds maxLength + 1 bytes,
// or more when the starting text is longer: such a text is kept whole, and
// the field scrolls when the text is wider than width).
// Returns character * 1000 + scan code of the key that ended the edit (Enter
// 13028, keypad Enter 13224, Escape 27001, Alt-N 49, F3 61), or 0 when the
// character 255 was typed.  cursor is the starting position in the text.
int32_t LineEdit(char* text, int maxLength, int width, const int32_t* ignored, const int32_t* exitScans,
                 const int32_t* exitChars, int cursor);

// The program-wide insert mode of the line editor.
bool LineEditInsertMode();
void LineEditSetInsertMode(bool on);

// The standard input box from column 5 to 75, rows row..row+4.  text holds at
// least 81 bytes.  Returns 0 when accepted, -1 on Escape (text unchanged).
int Prompt(char* text, const char* title, int row);

// Lets the user choose a colour pair; the values change in place.
void ColorPicker(int* foreground, int* background, int left, int top, int textFg, int textBg, int frameFg,
                 int frameBg, const char* title);
// "Black" ... "Bright White" and "on Black" ... "on White".
const char* ColorName(int foreground);
const char* BackgroundName(int background);
