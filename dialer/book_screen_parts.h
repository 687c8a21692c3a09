// What the files of the phone book screen share: drawing helpers and the
// commands of the key loop that open boxes, menus and prompts.
#pragma once

#include <cstdint>
#include <string>

// A screen attribute from foreground (blink in bit 4) and background colours.
uint8_t BookScreenAttr(int fg, int bg);
// Writes text at an absolute column and row, padded with blanks (or cut) to
// width cells; the console window and cursor are not touched.
void BookScreenPut(int column, int row, const std::string& text, uint8_t attr, int width);

// The help line on the status row.
void BookHelp(const char* text);

// The commands of the key loop (slot: the current slot).
void BookMultipleMark();
void BookEraseCommand(int slot);
void BookInsertCommand(int slot);
void BookSortCommand();
void BookAnnounceEntry(int slot);
void BookPrintCommand();
// L: true when another book was loaded (the screen starts again at slot 0).
bool BookLoadOtherCommand();
void BookSaveAsNativeCommand();
// V (script) and C (info file).
void BookViewScriptCommand(int slot);
void BookCommentFileCommand(int slot);
// Asks the conversion of a Telix directory for the new book's name.
bool BookAskConversionName(std::string* name);
