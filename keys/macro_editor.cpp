// The macro editor, the macro list and its printout.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "config/config.h"
#include "keys/macro_file.h"
#include "keys/macro_screens.h"
#include "platform/printer.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/menu.h"
#include "screen/windows.h"
#include "platform/key_codes.h"

namespace {


// Adapts MacroListPrint to the void* callback form the menu item takes, so the Print entry can
// call it.
void PrintMacroList(void*) { MacroListPrint(); }

// The configured name field may lack a terminator. Copying it into a zero-filled buffer one byte
// longer guarantees one. An empty name falls back to KR.MAC, and the result is upper-cased for the
// list heading.
std::string UpperMacroFileName() {
  char name[sizeof gConfig.Options.MacroFile + 1] = {};
  std::memcpy(name, gConfig.Options.MacroFile, sizeof gConfig.Options.MacroFile);
  std::string upper = name[0] ? name : "KR.MAC";
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}


}  // namespace

void MacroEditor() {
  // MacroSave writes any macros already in memory to the file before MacroLoad. It does nothing
  // when none are loaded.
  MacroSave();
  SavedScreen screen;
  ScreenSave(&screen);
  MacroLoad();

  MenuColors colors = MenuColorsFromConfig();
  for (;;) {
    // Each pass redraws the prompt window from scratch, after a list or an edit has drawn over it.
    ConWindow(1, 1, 80, HelpLineRow() - 1);
    ConSetColor(colors.textFg);
    ConSetBackground(colors.textBg);
    ConClearWindow();
    ConGotoXY(1, 2);
    ConPrint("              Press the key(s) you wish to define or L to list macros ");
    HelpLineShow("\xB1 Press the key combination to define \xB1 Press L to list macros \xB1 ESC to quit  \xB1");
    uint16_t key = GetKey(0);
    // L in either case is taken as the list command before any record lookup, so a key whose low
    // byte is 'L' or 'l' is never edited here.
    if ((key & 0xFF) == 'L' || (key & 0xFF) == 'l') {
      MacroList();
      continue;
    }
    if (key == kKeyEscape) break;
    MacroRecord* record = MacroFindByCode(key);
    // A key with no record in the macro file is ignored, and the prompt comes back.
    if (!record) continue;

    HelpLineShow("ARROWS=move \xB1 INS \xB1 DEL \xB1 Change the macro, then press ENTER when finished     ");
    uint16_t code = record->KeyCode;
    ConPrint("\n\r\n\r %-20s (keycode=hex %x)\n\r", record->KeyName, code);
    char bar[79];
    std::memset(bar, 0xC4, sizeof bar - 1);
    bar[sizeof bar - 1] = '\0';
    ConPrint(" %s\n\r ", bar);
    // The line editor works on a copy of the record's text.
    char text[kMacroTextMax + 1];
    std::memcpy(text, record->Text, sizeof text);
    // Both lists end with kListEnd. The scan codes and characters listed are the ones that end
    // LineEdit.
    static const int32_t kExitScans[] = {28, 1, 224, kListEnd};
    static const int32_t kExitChars[] = {13, 27, kListEnd};
    ConSetColor(colors.highlightFg);
    ConSetBackground(colors.highlightBg);
    // The whole macro text in a field of 76 cells that scrolls.
    LineEdit(text, kMacroTextMax, 76, nullptr, kExitScans, kExitChars, 0);
    // The edited text is stored whichever exit key ended the edit, ESC included. MacroSetText
    // truncates it to the record's field.
    MacroSetText(record, text);
  }

  HelpLineShow("Making help file from macro file...                                            ");
  // Rebuilt from the in-memory macros, so the key help screen shows the new bindings. A failed
  // write goes to KeysFileError.
  MacroWriteHelpFile();
  ScreenRestore(&screen);
  // A failed save ends the program through KeysFileError.
  MacroSave();
}

void MacroList() {
  static const char* kPrintHelp =
      "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 Press ENTER to print macro list                ";
  static const char* kChangeHelp =
      "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 Press ENTER to change macro                    ";
  static const char* kEditHelp = "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit the macro                                       ";
  int count = gMacros.count;
  // One item for printing, one per record, and the end marker, so count + 2 items. The help arrays
  // are sized to match.
  std::vector<MenuItem> items(static_cast<size_t>(count) + 2);
  std::vector<const char*> help(items.size(), kChangeHelp), editHelp(items.size(), kEditHelp);
  // The print item gets its own help text, while every record item shares the change and edit
  // texts.
  help[0] = editHelp[0] = kPrintHelp;
  MenuItemSet(&items[0], " Print Macro List", 0, 0, 0, 2, 'f', PrintMacroList, nullptr);
  for (int i = 0; i < count; ++i) {
    char label[24];
    // Labels longer than 23 characters are cut to fit the buffer.
    std::snprintf(label, sizeof label, " %s", gMacros.records[i].KeyName);
    // Each record's item is given that record's Text buffer and kMacroTextMax as its limit.
    MenuItemSet(&items[i + 1], label, 16, 61, kMacroTextMax, 0, 's', nullptr, gMacros.records[i].Text);
  }
  MenuItemSet(&items[count + 1], kMenuEnd, 0, 0, 0, 0, ' ', nullptr, nullptr);
  MenuRun(1, 1, 80, HelpLineRow() - 1, HelpLineRow(), items.data(), help.data(), editHelp.data(), kKeyEscape, 0, 0, 78,
          MenuColorsFromConfig(), "Macro List", 0, false);
}

void MacroListPrint() {
  char device[81] = "PRN";
  FILE* out = nullptr;
  bool printer = false;
  // Asked again until the device or file opens; ESC gives up.
  while (!out) {
    HelpLineShow("Arrows \xB1 INS \xB1 DEL \xB1 Enter device or file to print to or just ENTER for printer");
    // A nonzero Prompt result returns without printing anything.
    if (Prompt(device, "Print to device", 10) != 0) return;
    // An empty entry or PRN in any case means the printer. Any other entry is opened as a file for
    // writing, which replaces its contents.
    printer = device[0] == '\0' || strcasecmp(device, "PRN") == 0;
    out = printer ? PrinterOpen() : std::fopen(device, "w");
  }
  HelpLineShow("Printing...                                                                    ");
  MacroListWrite(out);
  // Closed the same way it was opened.
  if (printer)
    PrinterClose(out);
  else
    std::fclose(out);
}

void MacroListWrite(FILE* out) {
  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  std::string dashes(78, '-');
  // Month/day/year. tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900.
  std::fprintf(out, "Kestrune Macro List %s\nCompiled %d/%d/%d\n", UpperMacroFileName().c_str(), today.tm_mon + 1,
               today.tm_mday, today.tm_year + 1900);
  std::fprintf(out, "%s\n", dashes.c_str());
  int defined = 0;
  for (int i = 0; i < gMacros.count; ++i) {
    const MacroRecord& r = gMacros.records[i];
    // The name is padded to 15 columns and the text to 60. A longer text is printed whole.
    std::fprintf(out, "%-15s=%-60s\n", r.KeyName, r.Text);
    // Only records with a non-empty text count as defined.
    if (r.Text[0]) ++defined;
  }
  std::fprintf(out, "%s\n", dashes.c_str());
  std::fprintf(out, "%3d macros total, %3d of which are defined%c", gMacros.count, defined, 11);
}
