// The phone book screen: its layout (header, list, detail line, command
// panel), the key loop and the dial list run of scripts.
#include "dialer/phone_book_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "dialer/book_screen_parts.h"
#include "dialer/dialer.h"
#include "dialer/phone_book.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/windows.h"

// Kept between calls: page, drawnSlot and fullRedraw let PhoneListDraw choose between redrawing
// the whole page and redrawing a few lines; edit is set through PhoneBookSetEditorLauncher.
PhoneScreenState gPhoneScreen;

namespace {

constexpr int kLeftWidth = 47;    // columns 1 to 47: header, list, detail line
constexpr int kTextColumn = 2;    // the left part's texts start here
// 46 columns: with kLeftWidth 47 and kTextColumn 2 the texts fill columns 2 to 47.
constexpr int kTextWidth = kLeftWidth - kTextColumn + 1;
constexpr int kPanelLeft = 51;    // the command panel: columns 51 to 80
// kPanelLeft + kPanelWidth - 1 is 80, the last column BookScreenPut writes to.
constexpr int kPanelWidth = 30;
// Rows 1 to 4 hold the header box, so the list starts on the row below its bottom edge.
constexpr int kListTop = 5;       // first list row

// Drawn in column 1 of a list line whose mark is kMarked.
constexpr uint8_t kCheckMark = 251;

struct PanelCommand {
  const char* key;
  const char* description;
};
// DrawPanel draws one command per row from row 4 and cuts each description at its first CR or LF.
constexpr PanelCommand kPanelCommands[] = {
    {"ENTER", "dial entry           \n\r"}, {"E", "edit entry           \n\r"},
    {"Space", "mark                 \n\r"}, {"M", "multiple mark        \n\r"},
    {"U", "unmark all           \n\r"},     {"DEL", "delete entry         \n\r"},
    {"INS", "insert entry         \n\r"},   {"S", "Sort entries         \n\r"},
    {"X", "eXchange entries     \n\r"},     {"R", "compRess directory   \n\r"},
    {"F", "xFer entry info      \n\r"},     {"P", "Print entries        \n\r"},
    {"L", "Load other book      \n\r"},     {"N", "coNvert to KR format \n\r"},
    {"!", "undo last actions    \n\r"},     {"V", "View script          \n\r"},
    {"D", "edit Dial codes      \n\r"},     {"C", "edit Comment file    \n\r"},
};
// With the panel starting on row 4, 18 commands put the last one on row 21.
static_assert(sizeof kPanelCommands / sizeof kPanelCommands[0] == 18);

// Read from gConfig on every call, so a colour change shows on the next draw.
uint8_t TextAttr() { return BookScreenAttr(gConfig.Colors.MenuFg, gConfig.Colors.MenuBg); }
uint8_t ValueAttr() { return BookScreenAttr(gConfig.Colors.MenuSecondaryFg, gConfig.Colors.MenuBg); }
uint8_t HighlightAttr() { return BookScreenAttr(gConfig.Colors.MenuHighlightFg, gConfig.Colors.MenuHighlightBg); }

// A row of the left part: blank column 1, the text from column 2.
void LeftRow(int row, const std::string& text, uint8_t attr) {
  // Column 1 always takes the plain text attribute, so on the current line the highlight starts at
  // column 2.
  BookScreenPut(1, row, "", TextAttr(), kTextColumn - 1);
  // BookScreenPut pads with spaces to kTextWidth, so a shorter text still clears what an earlier
  // draw left on the row.
  BookScreenPut(kTextColumn, row, text, attr, kTextWidth);
}

// With a page of 10 the list fills rows 5 to 14, DrawDetail's bottom edge goes on 15, the detail
// line on 16 and the top edge on 17.
int DetailRow() { return kListTop + PhoneListPageSize() + 1; }

// 1 shows E, 2 shows O and any other value shows N.
char ParityLetter(int parity) { return parity == 1 ? 'E' : parity == 2 ? 'O' : 'N'; }

// The book's file name as the header shows it: the last part of the path,
// upper case.
std::string ShownBookName() {
  std::string name = ConfigText(gConfig.Options.PhoneFile, sizeof gConfig.Options.PhoneFile);
  size_t slash = name.rfind('/');
  // Everything up to and including the last '/' is dropped, so "books/home.fon" becomes "home.fon"
  // and then "HOME.FON".
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

void DrawHeader() {
  MenuEdgeTop(1, kLeftWidth, 1);
  LeftRow(2, " Phone book:            [        ]            ", TextAttr());
  // The name fits between the label and the bracket.
  std::string name = ShownBookName().substr(0, 11);
  BookScreenPut(15, 2, name, ValueAttr(), static_cast<int>(name.size()));
  std::string kind = BookKindName(gPhoneBook.kind);
  BookScreenPut(27, 2, kind, ValueAttr(), static_cast<int>(kind.size()));
  std::string codes;
  // One column per dial code from A: the letter when the code is set, a space when BookDialCode
  // returns an empty string, so each letter keeps its own column.
  for (char letter = 'A'; letter < 'A' + kDialCodeCount; ++letter) codes += BookDialCode(letter).empty() ? ' ' : letter;
  BookScreenPut(37, 2, codes, ValueAttr(), kDialCodeCount);
  LeftRow(3, " Marked    :                          Page    ", TextAttr());
  MenuEdgeBottom(1, kLeftWidth, 4);
}

// The marked count and the page number on row 3.
void DrawCounts() {
  char text[16];
  // Zero padded to three digits: 7 marks show as 007.
  std::snprintf(text, sizeof text, "%03d", BookCountMarks());
  BookScreenPut(15, 3, text, ValueAttr(), 3);
  // Pages count from 1: with 10 lines a page, current slot 23 is on page 23 / 10 + 1 = 3 and shows
  // as 03.
  std::snprintf(text, sizeof text, "%02d", gPhoneBook.current / PhoneListPageSize() + 1);
  BookScreenPut(45, 3, text, ValueAttr(), 2);
}

void DrawListLine(int slot, int row) {
  // Slots past lastSlot are drawn blank, so a short last page clears the rows left by a fuller
  // page.
  if (slot > gPhoneBook.lastSlot) {
    LeftRow(row, "", TextAttr());
    return;
  }
  const PhoneEntry& e = gPhoneBook.entries[slot];
  uint8_t mark = gPhoneBook.marks[slot];
  char markChar = mark == kMarked ? static_cast<char>(kCheckMark) : mark == kMarkedLearn ? 'L' : ' ';
  char line[128];
  // The slot number counts from 1; the name is cut or padded to 26 columns and the number is
  // padded to 13.
  std::snprintf(line, sizeof line, "%c%-3d %-26.26s %-13s", markChar, slot + 1, ENTRY_TEXT(e.name).c_str(),
                ENTRY_TEXT(e.number).c_str());
  LeftRow(row, line, slot == gPhoneBook.current ? HighlightAttr() : TextAttr());
}

// The bars around the detail line and the detail line of the current slot.
void DrawDetail() {
  int row = DetailRow();
  MenuEdgeBottom(1, kLeftWidth, row - 1);
  // Fixed labels only; the values are written over the gaps afterwards, at columns 3, 16, 22 and
  // 33.
  LeftRow(row, "        BPS \xDD     \xDD   /  /   \xDD      ttl calls ", TextAttr());
  MenuEdgeTop(1, kLeftWidth, row + 1);
  const PhoneEntry& e = gPhoneBook.entries[gPhoneBook.current];
  char text[32];
  // With a locked port the configured line speed is shown in place of the entry's own speed.
  long speed = gConfig.Line.LockedPort ? static_cast<long>(gConfig.Line.Speed) : static_cast<long>(e.speed);
  std::snprintf(text, sizeof text, "%6ld", speed);
  BookScreenPut(3, row, text, ValueAttr(), static_cast<int>(std::strlen(text)));
  // The % 10 keeps each digit to one column: no parity, 8 data bits and 1 stop bit show as N81.
  std::snprintf(text, sizeof text, "%c%1d%1d", ParityLetter(e.parity), e.data_bits % 10, e.stop_bits % 10);
  BookScreenPut(16, row, text, ValueAttr(), 3);
  // The extra space clears one more cell after the last-call text.
  std::string last = ENTRY_TEXT(e.last_call) + " ";
  BookScreenPut(22, row, last, ValueAttr(), static_cast<int>(last.size()));
  std::snprintf(text, sizeof text, "%4d", e.total_calls);
  BookScreenPut(33, row, text, ValueAttr(), static_cast<int>(std::strlen(text)));
}

void DrawPanel() {
  MenuEdgeTop(kPanelLeft, kPanelLeft + kPanelWidth - 1, 1);
  BookScreenPut(kPanelLeft, 2, "          Commands           ", TextAttr(), kPanelWidth);
  MenuEdgeBottom(kPanelLeft, kPanelLeft + kPanelWidth - 1, 3);
  int row = 4;
  for (const PanelCommand& c : kPanelCommands) {
    char key[16];
    // The key name, padded to 7 between a leading and a trailing space, fills the 9 columns before
    // the description.
    std::snprintf(key, sizeof key, " %-7s ", c.key);
    BookScreenPut(kPanelLeft, row, key, ValueAttr(), 9);
    // The description without its line end: the panel is drawn cell by cell.
    std::string description(c.description, std::strcspn(c.description, "\n\r"));
    BookScreenPut(kPanelLeft + 9, row, description, TextAttr(), kPanelWidth - 9);
    ++row;
  }
}

}  // namespace

uint8_t BookScreenAttr(int fg, int bg) {
  // PC attribute byte: background in bits 4 to 6, foreground bits 0 to 3 kept in place, foreground
  // bit 4 moved to bit 7; fg 0x1E on bg 1 gives 0x10 | 0x0E | 0x80 = 0x9E.
  return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 0x0F) | ((fg & 0x10) << 3));
}

void BookScreenPut(int column, int row, const std::string& text, uint8_t attr, int width) {
  // Clipped at column 80: from column 51 at most 30 cells are written.
  width = std::min(width, 80 - column + 1);
  // A width clipped to zero or below, or a row above 1, writes nothing.
  if (width <= 0 || row < 1) return;
  uint8_t cells[160];
  for (int i = 0; i < width; ++i) {
    // Cells are character and attribute pairs; cells past the end of the text get spaces, so the
    // whole width is overwritten.
    cells[2 * i] = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ';
    cells[2 * i + 1] = attr;
  }
  ConWriteRect(column, row, column + width - 1, row, cells);
}

void BookHelp(const char* text) { HelpLineShow(text); }

void PhoneBookSetEditorLauncher(void (*edit)(const std::string& name)) { gPhoneScreen.edit = edit; }

int PhoneListPageSize() { return gConfig.Display.ScreenRows < 26 ? 10 : 30; }

void PhoneListDraw(bool full) {
  int size = PhoneListPageSize();
  // clamp needs lastSlot to be at least 0; the clamped slot is written back so that later steps
  // index a valid entry.
  int current = std::clamp(gPhoneBook.current, 0, gPhoneBook.lastSlot);
  gPhoneBook.current = current;
  int page = current / size;
  // Moving onto another page, or a pending request from PhoneBookScreenRedraw, forces every line
  // of the page to be drawn.
  if (page != gPhoneScreen.page || gPhoneScreen.fullRedraw) full = true;
  int first = page * size;
  if (full) {
    for (int i = 0; i < size; ++i) DrawListLine(first + i, kListTop + i);
  } else {
    // The line that lost the highlight, the current line and its neighbours.
    for (int slot : {gPhoneScreen.drawnSlot, current - 1, current, current + 1})
      if (slot >= first && slot < first + size) DrawListLine(slot, kListTop + slot - first);
  }
  // Remembered so the next call can detect a page change and knows which line still carries the
  // highlight.
  gPhoneScreen.page = page;
  gPhoneScreen.drawnSlot = current;
  gPhoneScreen.fullRedraw = false;
  // The counts and the detail line are drawn on every call, because marks or the current entry may
  // have changed.
  DrawCounts();
  DrawDetail();
}

void PhoneBookScreenRedraw() {
  // The window covers the rows above the help line, and always at least row 1.
  ConWindow(1, 1, 80, std::max(HelpLineRow() - 1, 1));
  ConSetAttribute(BookScreenAttr(gConfig.Colors.TerminalFg, gConfig.Colors.TerminalBg));
  ConClearWindow();
  DrawHeader();
  DrawPanel();
  // Makes the list draw repaint every line even when the page is unchanged, since the clear above
  // wiped it.
  gPhoneScreen.fullRedraw = true;
  PhoneListDraw(true);
}

namespace {

constexpr uint16_t kKeyInsert = 0x5200;

constexpr const char* kLoopHelp =
    "\xB1 Arrows \xB1 PgDn \xB1 PgUp \xB1 Home \xB1 End \xB1 Use commands above  \xB1 ESC to exit dialer \xB1";

std::string BookFile() { return CONFIG_TEXT(gConfig.Options.PhoneFile); }

// Wraps at both ends: a step below 0 lands on lastSlot and a step past lastSlot lands on 0, so
// with lastSlot 25 a page step of 10 from slot 20 goes to 0.
int NextSlot(int slot, int step) {
  slot += step;
  if (slot > gPhoneBook.lastSlot) return 0;
  if (slot < 0) return gPhoneBook.lastSlot;
  return slot;
}

// Marks the slot when nothing is marked (the dialer and the erase work on
// marks); returns whether it did.
bool MarkWhenNoneMarked(int slot) {
  if (BookCountMarks() != 0) return false;
  gPhoneBook.marks[slot] = BookNewMark(slot);
  return true;
}

// Dials the marked entries, or the current one when none is marked.
int DialFromCurrent() {
  int slot = gPhoneBook.current;
  // Only a mark made for this dial is removed afterwards, so the user's own marks stay as they
  // were.
  bool temporary = MarkWhenNoneMarked(slot);
  // A result of 1 counts as a connection for HandleKey and PhoneBookScreen.
  int connected = Dial(slot, PhoneListPageSize());
  if (temporary) gPhoneBook.marks[slot] = kUnmarked;
  return connected;
}

enum class KeyResult { Stay, Leave, Connected };

// The keys this screen acts on; any other key is left for the terminal.
bool ScreenKey(uint16_t key) {
  switch (key) {
    case kKeyUp: case kKeyDown: case kKeyPgUp: case kKeyPgDn: case kKeyHome: case kKeyEnd:
    case kKeyEscape: case kKeyEnter: case kKeyPadEnter: case kKeyDelete: case kKeyInsert:
      return true;
    default:
      break;
  }
  // Other keys are judged by their low byte, case-folded; a zero low byte is refused before
  // strchr, which would otherwise match the string's terminating NUL.
  int ch = std::toupper(key & 0xFF);
  return ch != 0 && std::strchr(" EMUSXRFPLN!VDC", ch) != nullptr;
}

// One key of the loop, already taken from the queue.
KeyResult HandleKey(uint16_t key) {
  int& current = gPhoneBook.current;
  int page = PhoneListPageSize();
  switch (key) {
    // Moves only change current; the PhoneListDraw at the top of the loop shows the result.
    case kKeyUp: current = NextSlot(current, -1); return KeyResult::Stay;
    case kKeyDown: current = NextSlot(current, 1); return KeyResult::Stay;
    case kKeyPgUp: current = NextSlot(current, -page); return KeyResult::Stay;
    case kKeyPgDn: current = NextSlot(current, page); return KeyResult::Stay;
    case kKeyHome: current = 0; return KeyResult::Stay;
    case kKeyEnd: current = gPhoneBook.lastSlot; return KeyResult::Stay;
    case kKeyEscape: return KeyResult::Leave;
    case kKeyEnter:
    case kKeyPadEnter:
      return DialFromCurrent() == 1 ? KeyResult::Connected : KeyResult::Stay;
    case kKeyDelete: BookEraseCommand(current); return KeyResult::Stay;
    case kKeyInsert: BookInsertCommand(current); return KeyResult::Stay;
    default: break;
  }
  switch (std::toupper(key & 0xFF)) {
    case ' ':
      // Space toggles: any non-zero mark is cleared, an unmarked slot gets BookNewMark's mark, and
      // the cursor then moves down one, wrapping to 0 after lastSlot.
      gPhoneBook.marks[current] = gPhoneBook.marks[current] ? kUnmarked : BookNewMark(current);
      current = NextSlot(current, 1);
      break;
    case 'E': EntryEditor(current); break;
    case 'M': BookMultipleMark(); break;
    case 'U': BookUnmarkAll(); break;
    case 'S': BookSortCommand(); break;
    case 'X': BookExchangeMarked(); break;
    case 'R':
      BookHelp("\xB1 Compressing dialing directory... please wait                                \xB1");
      BookCompress();
      break;
    case 'F': BookAnnounceEntry(current); break;
    case 'P': BookPrintCommand(); break;
    case 'L': BookLoadOtherCommand(); break;
    case 'N': BookSaveAsNativeCommand(); break;
    case '!':
      BookUndo();
      // An undo can leave fewer entries, so current is pulled back to at most lastSlot.
      current = std::min(current, gPhoneBook.lastSlot);
      break;
    case 'V': BookViewScriptCommand(current); break;
    case 'D': DialCodesEditor(); break;
    case 'C': BookCommentFileCommand(current); break;
    default: break;
  }
  return KeyResult::Stay;
}

// After these keys the loop skips the full redraw and relies on PhoneListDraw alone.
bool MovesOnly(uint16_t key) {
  return key == kKeyUp || key == kKeyDown || key == kKeyPgUp || key == kKeyPgDn || key == kKeyHome ||
         key == kKeyEnd || (key & 0xFF) == ' ';
}

}  // namespace

int PhoneBookScreen(const char* dialList) {
  SavedScreen saved;
  ScreenSave(&saved);
  CursorShape shape = DisplayGetCursorShape();
  auto leave = [&](int result) {
    // The book is saved on every way out through leave; the failed open below restores the screen
    // directly and saves nothing.
    if (gPhoneBook.exists) BookSave(BookFile());
    ScreenRestore(&saved);
    DisplaySetCursorShape(shape);
    return result;
  };
  CursorHidden();
  if (!gPhoneBook.exists) {
    BookHelp("\xB1 Loading Dialing Directory...                                                 \xB1");
    if (BookOpen() < 0) {
      ScreenRestore(&saved);
      DisplaySetCursorShape(shape);
      return -1;
    }
  }
  // Reached only with a book loaded, whether it was already there or BookOpen has just succeeded.
  gPhoneBook.current = std::clamp(gPhoneBook.current, 0, gPhoneBook.lastSlot);
  PhoneBookScreenRedraw();

  // The dial list replaces any marks the user had, one dial runs, and the screen closes without
  // entering the key loop.
  if (dialList) {
    BookUnmarkAll();
    BookMarkList(dialList);
    return leave(DialFromCurrent());
  }

  BookHelp(kLoopHelp);
  for (;;) {
    PhoneListDraw(false);
    uint16_t key = 0;
    while (!KeyboardPeek(&key)) KeyboardWaitAvailable(15);
    // A key of no meaning here closes the screen and stays waiting: it is
    // the first key the terminal handles.
    if (!ScreenKey(key)) return leave(0);
    // The key is taken from the queue only now, once ScreenKey has accepted it; a refused key
    // stays queued.
    GetKey(0);
    KeyResult result = HandleKey(key);
    if (result == KeyResult::Leave) return leave(0);
    if (result == KeyResult::Connected) return leave(1);
    if (!MovesOnly(key)) {
      // Boxes, menus and prompts leave the cursor shown and the help line
      // changed; the book may have changed anywhere.
      CursorHidden();
      PhoneBookScreenRedraw();
      BookHelp(kLoopHelp);
    }
  }
}
