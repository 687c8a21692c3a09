// The protocol menu of the configuration screen and what it opens: the list
// of the twenty protocol-table entries, the Zmodem and ASCII option menus for
// the built-in protocols, the editor of an external protocol entry and the
// note shown for the X/Ymodem entries, which have nothing to set.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "platform/key_codes.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/windows.h"
#include "setup/config_menus.h"

namespace {

// The text shown for ResumeDownloads; refreshed from the record each time the
// Zmodem options are built.  The screen runs on one thread.
char gResumeText[8];

// The entry numbers the list's items hand to their actions.
int gEntryNumbers[kProtocolCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Left or Right that closed an options menu opened from the list (0 none):
// the key is still waiting, and the list closes with it so that the bar moves
// on to the neighbouring title.
int32_t gOptionsLeftWith = 0;

const ConfigMenuFrame kProtocolFrame{18, 2, 46, 23, 25, 1, 20, 44, 2, 23, true, false};
const ConfigMenuFrame kOptionsFrame{35, 5, 63, 13, 30, 0, 36, 65, 5, 13, true, true};

// A help text with the shaded block in column 80.
std::string EndMarked(const std::string& text) {
  std::string line = ConfigHelp(text);
  line[79] = '\xB1';
  return line;
}

// A text field of the record as a string, safe when its NUL is missing.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

ProtocolEntry* EntryAt(int entry) {
  return entry >= 1 && entry <= kProtocolCount ? &gConfig.ExternalProtocols[entry - 1] : nullptr;
}

void OpenZmodemOptions(void* entry) { ZmodemOptionsMenu(*static_cast<int*>(entry)); }
void OpenAsciiOptions(void*) { AsciiOptionsMenu(); }
void OpenNoSetup(void*) { NoProtocolSetup(); }
void OpenEditor(void* entry) { ExternalProtocolEditor(*static_cast<int*>(entry)); }
void ResumeAction(void* text) { CycleResumeDownloads(static_cast<char*>(text)); }

// What Enter on an entry opens, chosen by its first receive command.
void (*EntryAction(const ProtocolEntry& entry))(void*) {
  std::string command = FieldText(entry.ReceiveCommand1, sizeof entry.ReceiveCommand1);
  if (command == "@ZMODEM") return OpenZmodemOptions;
  if (command == "@ASCII %2") return OpenAsciiOptions;
  if (command == "@XMODEM CSUM" || command == "@XMODEM CRC" || command == "@XMODEM-1K" || command == "@YMODEM")
    return OpenNoSetup;
  return OpenEditor;
}

// Runs an options menu opened from the list and keeps a Left or Right that
// closed it for the list.
void RunOptions(ConfigMenuPage& page) {
  int32_t result = ConfigMenuRun(kOptionsFrame, page);
  if (result == kMenuLeftResult || result == kMenuRightResult) gOptionsLeftWith = result;
}

}  // namespace

// ---- The protocol list -------------------------------------------------------

ConfigMenuPage ProtocolMenuPage() {
  const std::string help = EndMarked("\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Edit protocol");
  ConfigMenuPage page;
  for (int k = 1; k <= kProtocolCount; ++k) {
    const ProtocolEntry& entry = gConfig.ExternalProtocols[k - 1];
    char label[64];
    std::snprintf(label, sizeof label, " %2d   %s", k, FieldText(entry.Name, sizeof entry.Name).c_str());
    page.Add(label, 25, 0, 0, HotPosition(label, entry.Hotkey), 'g', EntryAction(entry), &gEntryNumbers[k - 1],
             help, help);
  }
  return page;
}

int32_t ProtocolMenu() {
  ConfigMenuFrame frame = kProtocolFrame;
  for (;;) {
    // Built afresh each time so that a changed name or hot key shows.
    ConfigMenuPage page = ProtocolMenuPage();
    gOptionsLeftWith = 0;
    int32_t result = ConfigMenuRun(frame, page);
    if (result == -1 || result == kMenuLeftResult || result == kMenuRightResult) return result;
    if (gOptionsLeftWith != 0) return gOptionsLeftWith;
    frame.initial = result;  // the item whose action ran (index + 1)
  }
}

void NoProtocolSetup() {
  PopupOpen("Protocol", 1, 20);
  ConPrint(" No protocol setup");
  PopupWait(1);
  PopupClose();
}

// ---- Zmodem options ----------------------------------------------------------

void ResumeDownloadsText(char* text) {
  int16_t value = gConfig.Options.ResumeDownloads;
  std::snprintf(text, 8, "%s", value == 1 ? "On " : value == 2 ? "Ask" : "Off");
}

void CycleResumeDownloads(char* text) {
  int16_t value = gConfig.Options.ResumeDownloads;
  gConfig.Options.ResumeDownloads = static_cast<int16_t>(value == 0 ? 1 : value == 1 ? 2 : 0);
  ResumeDownloadsText(text);
}

ConfigMenuPage ZmodemOptionsMenuPage() {
  ResumeDownloadsText(gResumeText);
  OptionsBlock& o = gConfig.Options;
  ConfigMenuPage page;
  auto toggle = [&page](const char* label, char hot, void* field, const char* help) {
    page.Add(label, 25, 3, 3, HotPosition(label, hot), 'o', nullptr, field,
             std::string("\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=") + help);
  };
  toggle(" Auto-download", 'A', static_cast<void*>(&o.AutoDownload), "Toggle Zmodem auto-download option");
  toggle(" 32-bit CRC", '3', static_cast<void*>(&o.Crc32), "Toggle 32-bit CRC error checking");
  toggle(" Rename files if FAT", 'R', static_cast<void*>(&o.RenameIfFat),
         "Toggle if long files are renamed for FAT");
  toggle(" rename Duplicate files", 'D', static_cast<void*>(&o.RenameDuplicates),
         "Toggle if dup. incoming file is renamed");
  const char* format = " rename Format";
  page.Add(format, 19, 10, 25, HotPosition(format, 'F'), 's', nullptr, static_cast<void*>(o.RenameFormat),
           "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change renaming convention format",
           "\xB1 ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit the renamed file format, see manual for info");
  toggle(" resume Uploads", 'U', static_cast<void*>(&o.ResumeUploads), "Toggle resume on uploads");
  const char* resume = " resume Downloads";
  page.Add(resume, 25, 3, 3, HotPosition(resume, 'D'), 'f', ResumeAction, gResumeText,
           "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Toggle resume on downloads");
  return page;
}

void ZmodemOptionsMenu(int entry) {
  ConfigMenuPage page = ZmodemOptionsMenuPage();
  RunOptions(page);
  // Zmodem auto-download works through the entry's auto-receive string.
  if (ProtocolEntry* e = EntryAt(entry)) {
    std::memset(e->AutoReceive, 0, sizeof e->AutoReceive);
    if (gConfig.Options.AutoDownload) std::memcpy(e->AutoReceive, "\x18" "B00", 4);
  }
}

// ---- ASCII options -----------------------------------------------------------

ConfigMenuPage AsciiOptionsMenuPage() {
  OptionsBlock& o = gConfig.Options;
  const std::string head = "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=";
  ConfigMenuPage page;
  const char* character = " Character pacing";
  page.Add(character, 25, 3, 3, HotPosition(character, 'C'), 'd', nullptr, static_cast<void*>(&o.AsciiCharPacing),
           head + "Edit character pacing (in ms)",
           "\xB1 ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit the character pacing, in milliseconds");
  const char* line = " Line pacing";
  page.Add(line, 25, 3, 3, HotPosition(line, 'L'), 'd', nullptr, static_cast<void*>(&o.AsciiLinePacing),
           head + "Edit line pacing (in ms)",
           "\xB1 ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit the line pacing (on CR or LF), in milliseconds");
  auto toggle = [&](const char* label, int hot, void* field, const char* help) {
    page.Add(label, 25, 3, 3, hot, 'o', nullptr, field, head + help);
  };
  toggle(" Strip LF", 0, static_cast<void*>(&o.AsciiStripLf), "Toggle if linefeeds are stripped");
  toggle(" Strip CR", 0, static_cast<void*>(&o.AsciiStripCr), "Toggle if carriage returns are stripped");
  toggle(" CR -> CR/LF", 0, static_cast<void*>(&o.AsciiCrToCrLf), "Toggle if CR -> CR/LF");
  toggle(" LF -> CR/LF", 0, static_cast<void*>(&o.AsciiLfToCrLf), "Toggle if LF -> CR/LF");
  const char* expand = " Expand blank lines";
  toggle(expand, HotPosition(expand, 'E'), static_cast<void*>(&o.AsciiExpandBlankLines),
         "Toggle blank line expansion");
  return page;
}

void AsciiOptionsMenu() {
  ConfigMenuPage page = AsciiOptionsMenuPage();
  RunOptions(page);
}

// ---- The external protocol editor ----------------------------------------------

ConfigMenuPage ExternalProtocolEditorPage(int entry) {
  ConfigMenuPage page;
  ProtocolEntry* e = EntryAt(entry);
  if (!e) return page;
  const std::string head = "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=";
  const std::string edit = "\xB1 INS \xB1 DEL \xB1 ARROWS \xB1 Edit ";
  // One field: label, hot letter (0 none), kind, widths, field, what the help
  // line changes and what the edit help line edits.
  auto field = [&](const char* label, char hot, char kind, int valueWidth, void* value, const std::string& change,
                   const std::string& edits) {
    page.Add(label, 22, valueWidth, valueWidth, hot ? HotPosition(label, hot) : 0, kind, nullptr, value,
             EndMarked(head + "Change " + change), edits.empty() ? std::string() : EndMarked(edit + edits));
  };
  field("Name", 'N', 's', 20, static_cast<void*>(e->Name), "protocol name", "protocol name");
  field("Hotkey", 'H', 'c', 1, static_cast<void*>(&e->Hotkey), "protocol hotkey", "protocol hotkey");
  field("Prompt filename", 'P', 'y', 3, static_cast<void*>(&e->PromptFilename), "ask for filename prompt", "");
  field("Auto-receive string", 'A', 's', 50, static_cast<void*>(e->AutoReceive), "auto-download string",
        "auto-download string");
  field("Receive command 1", 'R', 's', 50, static_cast<void*>(e->ReceiveCommand1), "receive command #1",
        "receive DOS command #1");
  field("Receive command 2", 0, 's', 50, static_cast<void*>(e->ReceiveCommand2), "receive command #2",
        "receive DOS command #2");
  field("Send command 1", 'S', 's', 50, static_cast<void*>(e->SendCommand1), "send command #1",
        "send DOS command #1");
  field("Send command 2", 0, 's', 50, static_cast<void*>(e->SendCommand2), "send command #2",
        "send DOS command #2");
  return page;
}

void ExternalProtocolEditor(int entry) {
  ConfigMenuPage page = ExternalProtocolEditorPage(entry);
  if (page.Count() == 0) return;
  // A framed window with a shadow (MenuRun draws the shadow when a start
  // item is given); it restores what it covered when it closes.
  MenuItem* items = page.Items();
  MenuRun(1, 4, 76, 13, HelpLineRow(), items, page.HelpLines(), page.EditHelpLines(), kKeyEscape, 0, 1, 72,
          MenuColorsFromConfig(), "External Protocol", 1, false);
}
