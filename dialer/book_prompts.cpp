// The phone book screen's prompts: opening a book with recovery, the name of
// a converted Telix directory, loading another book, saving a foreign book as
// a native one, printing the list, and the multiple-mark box.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "config/config.h"
#include "dialer/book_screen_parts.h"
#include "dialer/phone_book.h"
#include "dialer/phone_book_screen.h"
#include "platform/file_save.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/menu.h"
#include "screen/windows.h"

namespace {

constexpr int kPromptRow = 10;
constexpr int kPromptText = 80;  // characters a prompt's text holds

std::string PhoneFileName() { return CONFIG_TEXT(gConfig.Options.PhoneFile); }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The standard prompt on a copy of text; false on ESC.
bool AskText(const char* title, std::string* text) {
  char buffer[kPromptText + 1] = {};
  std::snprintf(buffer, sizeof buffer, "%s", text->c_str());
  if (Prompt(buffer, title, kPromptRow) != 0) return false;
  *text = buffer;
  return true;
}

// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A key pressed while the list prints stops it; the key is used up.
bool PrintStopRequested() {
  uint16_t key;
  return KeyboardRead(&key, 0);
}

// The printed list into a file: written whole once the listing is complete.
// A device (a path that exists and is not a regular file) is written to
// directly, since it cannot be replaced by a rename.
void PrintToFile(const std::string& path, const std::string& bookName, const std::tm& today) {
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return;
    BookHelp("\xB1 Printing directory list... press any key to stop                            \xB1");
    BookPrintList(out, bookName, today, PrintStopRequested);
    std::fclose(out);
    return;
  }
  // A file that could not be written prints nothing.
  if (exists ? access(path.c_str(), W_OK) != 0 : access(DirectoryOf(path).c_str(), W_OK) != 0) return;
  char* data = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&data, &size);
  if (!out) return;
  BookHelp("\xB1 Printing directory list... press any key to stop                            \xB1");
  BookPrintList(out, bookName, today, PrintStopRequested);
  std::fclose(out);
  FileSaveWhole(path, data, size);
  std::free(data);
}

}  // namespace

bool BookAskConversionName(std::string* name) {
  BookHelp("\xB1 Enter a new name for the converted Telix phone directory        \xB1 ESC=Abort \xB1");
  std::string text = "TLX2KR";
  if (!AskText("Telix phone directories must be converted to KR format", &text)) return false;
  *name = text;
  return true;
}

int BookOpen() {
  BookSetConversionNameAsker(BookAskConversionName);
  for (;;) {
    std::string name = PhoneFileName();
    int kind = BookLoad(name);
    if (kind > 0) {
      gPhoneBook.exists = true;
      return kind;
    }
    BookHelp(kind < 0 ? "\xB1 Error loading Dialing Directory! \xB1 Edit directory name or ESC to exit dialer\xB1"
                      : "\xB1 Unknown dialing directory format \xB1 Edit directory name or ESC to exit dialer\xB1");
    if (!AskText("Dialing Directory Name", &name)) return -1;
    CONFIG_SET_TEXT(gConfig.Options.PhoneFile, name);
  }
}

bool BookLoadOtherCommand() {
  std::string old = PhoneFileName();
  BookSave(old);
  BookHelp("\xB1 Edit directory name                                            \xB1 ESC to exit \xB1");
  std::string name = old;
  if (!AskText("Dialing Directory Name", &name)) return false;
  gPhoneBook.current = 0;
  BookClearAll();
  CONFIG_SET_TEXT(gConfig.Options.PhoneFile, name);
  if (BookOpen() > 0) return true;
  // Given up: the book that was open comes back rather than an empty store
  // that the next save would write over a file of unknown format.
  CONFIG_SET_TEXT(gConfig.Options.PhoneFile, old);
  BookClearAll();
  BookOpen();
  return true;
}

void BookSaveAsNativeCommand() {
  if (gPhoneBook.kind == kBookNative || gPhoneBook.kind == kBookUnknown) return;
  std::string name;
  for (;;) {
    BookHelp("\xB1 ARROWS \xB1 INS \xB1 DEL \xB1 Edit new phone book                       \xB1 ESC to quit \xB1");
    if (!AskText("Enter new KR phone book", &name)) return;
    // The new book must be a new file.
    if (name.empty() || PathExists(BookPath(name))) continue;
    if (BookSaveAsNative(name) == 0) return;
  }
}

void BookPrintCommand() {
  BookHelp("\xB1 Print to what device or file?                          \xB1 ESC to abort print \xB1");
  std::string device = "PRN";
  if (!AskText("Print to device", &device)) return;
  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  std::string bookName = Upper(PhoneFileName());
  if (Upper(device) == "PRN") {
    FILE* printer = PrinterOpen();
    if (!printer) return;
    BookHelp("\xB1 Printing directory list... press any key to stop                            \xB1");
    BookPrintList(printer, bookName, today, PrintStopRequested);
    PrinterClose(printer);
    return;
  }
  if (!device.empty()) PrintToFile(device, bookName, today);
}

void BookMultipleMark() {
  const ColorsBlock c = gConfig.Colors;  // a copy: the record is packed
  BookHelp("\xB1 Enter numbers or text to mark separated by a comma             \xB1 ESC to exit \xB1");
  if (WindowOpen(5, kPromptRow, 75, kPromptRow + 4, c.MenuFg, c.MenuBg, c.MenuBorderFg, c.MenuBorderBg,
                 "Multiple Mark", 1) != 0)
    return;
  ConPrint("\n\r Enter numbers or text to mark separated by a comma\n\r");
  constexpr int kField = 65;
  ConPrint(" ");
  std::string shade(kField, '\xB1');
  ConWrite(shade.c_str(), kField);
  ConGotoXY(2, 3);
  char text[kField + 1] = {};
  static const int32_t kExitScans[] = {28, 1, 224, kListEnd};
  static const int32_t kExitChars[] = {13, 27, kListEnd};
  int32_t key = LineEdit(text, kField, kField, nullptr, kExitScans, kExitChars, 0);
  WindowClose();
  CursorHidden();
  if (key != 27001 && text[0] != '\0') BookMarkList(text);
}
