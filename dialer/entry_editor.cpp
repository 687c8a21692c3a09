// The entry editor: a form over the command panel with every field of one
// slot, the protocol and emulation choice menus, and the rules that store
// the form back into the slot when it is left.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "dialer/phone_book.h"
#include "dialer/phone_book_screen.h"
#include "emulation/emulation.h"
#include "platform/key_codes.h"
#include "screen/menu.h"

namespace {

// Both duplex texts fit the form's 20-byte duplex field, and StoreForm and ToggleDuplex tell them
// apart by an exact comparison with kHalfDuplex.
constexpr const char* kHalfDuplex = "HALF (ECHO ON)";
constexpr const char* kFullDuplex = "FULL (ECHO OFF)";
// The leading space is the letter of an undefined protocol: StoreForm keeps the first character of
// the shown text, and ChooseProtocol reads a leading space as no row to start on.
constexpr const char* kUndefined = " [Undefined]";

// The form is kFormWidth columns wide, so each value gets 29 - 11 = 18 columns.
constexpr int kLabelWidth = 11;  // labels, then the values from here
constexpr int kFormWidth = 29;   // inside the frame, columns 51 to 79
constexpr int kValueWidth = kFormWidth - kLabelWidth;

// The form's values: copies of the slot's fields as the form shows them.
struct EntryForm {
  // Each array is one byte longer than the edit length its menu item allows (name 30 in 31, number
  // 40 in 41, info file 60 in 61, last call 8 in 9), which keeps a terminator after the longest
  // text.
  char name[31], number[41], script[31], password[31], info_file[61], last_call[9];
  // total_calls is kept wider than the slot's 16-bit count so that an edited value out of range
  // can be clamped on the way back.
  int32_t speed, total_calls;
  // Kept as the characters the form shows ('N', 'E' or 'O'; '7' or '8'; '1' or '2'), not as the
  // slot's codes.
  char parity, data_bits, stop_bits;
  char duplex[20];
  char protocol[40];   // letter " [" name "]", or " [Undefined]"
  char emulation[12];  // the emulation's name
};

// Counts the configured protocols up to the first with an empty name; rows after such a gap are
// neither shown nor matched.
int ProtocolRows() {
  int n = 0;
  while (n < kProtocolCount && gConfig.ExternalProtocols[n].Name[0] != '\0') ++n;
  return n;
}

// Returns -1 when no counted row has this hotkey, which ShowProtocol turns into kUndefined.
int ProtocolRowOf(char letter) {
  for (int i = 0; i < ProtocolRows(); ++i)
    if (gConfig.ExternalProtocols[i].Hotkey == letter) return i;
  return -1;
}

// A row with hotkey 'K' and name "Kermit" shows as "K [Kermit]", so the first character is always
// the letter StoreForm keeps.
void ShowProtocol(char* out, size_t size, int row) {
  if (row < 0) {
    std::snprintf(out, size, "%s", kUndefined);
    return;
  }
  const ProtocolEntry& p = gConfig.ExternalProtocols[row];
  std::snprintf(out, size, "%c [%s]", p.Hotkey, CONFIG_TEXT(p.Name).c_str());
}

// Compares at most the width of a table name, so a name that fills its field without a terminator
// still matches.
int EmulationIndexOf(const char* name) {
  for (int i = 0; i < kEmulationCount; ++i)
    if (std::strncmp(EmulationTable.names[i], name, sizeof EmulationTable.names[i]) == 0) return i;
  return -1;
}

// Any text other than kHalfDuplex becomes half duplex; half becomes full.
void ToggleDuplex(void* value) {
  char* text = static_cast<char*>(value);
  std::snprintf(text, sizeof EntryForm::duplex, "%s", std::strcmp(text, kHalfDuplex) == 0 ? kFullDuplex : kHalfDuplex);
}

// Runs a menu of the counted protocols; a choice rewrites the shown text through ShowProtocol, and
// any other result of the menu leaves it unchanged.
void ChooseProtocol(void* value) {
  static const char* const kHelp =
      "\xB1 ESC=Quit \xB1 ARROWS=move \xB1 ENTER=Select default protocol                       \xB1";
  char* shown = static_cast<char*>(value);
  int rows = ProtocolRows();
  // With no configured protocol there is no menu, and the shown text stays as it was.
  if (rows == 0) return;
  std::vector<MenuItem> items(static_cast<size_t>(rows) + 1);
  std::vector<const char*> help(items.size(), kHelp);
  for (int i = 0; i < rows; ++i) {
    std::string label = "  " + CONFIG_TEXT(gConfig.ExternalProtocols[i].Name);
    char hot = gConfig.ExternalProtocols[i].Hotkey;
    // The highlighted letter is the first place the hotkey occurs in the label, counted from 1;
    // for "  Kermit" and 'K', find gives 2 and the menu gets 3. A hotkey not found in the name
    // gives 0, no highlight.
    size_t at = hot ? label.find(hot) : std::string::npos;
    MenuItemSet(&items[i], label.c_str(), 0, 0, 0, at == std::string::npos ? 0 : static_cast<int>(at) + 1, 'r',
                nullptr, nullptr);
  }
  // The menu needs a closing end item, which is why the vector holds rows + 1 items.
  MenuItemSet(&items[rows], kMenuEnd, 0, 0, 0, 0, ' ', nullptr, nullptr);
  // Passed as start + 1, so an undefined or unknown protocol starts the menu at 0 and row 0 at 1.
  int start = shown[0] == ' ' ? -1 : ProtocolRowOf(shown[0]);
  int32_t chosen = MenuRun(24, 3, 48, 3 + rows + 1, HelpLineRow(), items.data(), help.data(), nullptr, kKeyEscape, 0,
                           0, 23, MenuColorsFromConfig(), "Protocol", start + 1, false);
  if (chosen >= 0 && chosen < rows) ShowProtocol(shown, sizeof EntryForm::protocol, chosen);
}

// The same as ChooseProtocol for the emulation table; the shown text is a whole table name, and
// StoreForm keeps only its first letter.
void ChooseEmulation(void* value) {
  static const char* const kHelp =
      "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Select emulation                         ";
  static const char* const kEditHelp =
      "ARROWS=move \xB1 ENTER=Select emulation                                           ";
  char* shown = static_cast<char*>(value);
  MenuItem items[kEmulationCount + 1];
  const char* help[kEmulationCount];
  const char* editHelp[kEmulationCount];
  for (int i = 0; i < kEmulationCount; ++i) {
    std::string label = std::string(" ") + EmulationTable.names[i];
    // Position 2 highlights the name's first letter, just after the leading space, since the
    // letter is what the slot stores.
    MenuItemSet(&items[i], label.c_str(), 0, 0, 0, 2, 'r', nullptr, nullptr);
    help[i] = kHelp;
    editHelp[i] = kEditHelp;
  }
  MenuItemSet(&items[kEmulationCount], kMenuEnd, 0, 0, 0, 0, ' ', nullptr, nullptr);
  // An empty shown name, left by an entry letter that no table name starts with, gives -1 and so a
  // start of 0.
  int start = EmulationIndexOf(shown);
  int32_t chosen = MenuRun(34, 12, 48, 12 + kEmulationCount + 1, HelpLineRow(), items, help, editHelp, kKeyEscape, 0,
                           0, 13, MenuColorsFromConfig(), "Emulations", start + 1, false);
  if (chosen >= 0 && chosen < kEmulationCount)
    std::snprintf(shown, sizeof EntryForm::emulation, "%s", EmulationTable.names[chosen]);
}

// The memset leaves the emulation text empty when no table name starts with the entry's letter.
// Parity codes other than 1 and 2 show as 'N', data bits other than 7 as '8', stop bits other than
// 2 as '1'.
void FillForm(const PhoneEntry& e, EntryForm* f) {
  std::memset(f, 0, sizeof *f);
  std::snprintf(f->name, sizeof f->name, "%s", ENTRY_TEXT(e.name).c_str());
  std::snprintf(f->number, sizeof f->number, "%s", ENTRY_TEXT(e.number).c_str());
  std::snprintf(f->script, sizeof f->script, "%s", ENTRY_TEXT(e.script).c_str());
  std::snprintf(f->password, sizeof f->password, "%s", ENTRY_TEXT(e.password).c_str());
  std::snprintf(f->info_file, sizeof f->info_file, "%s", ENTRY_TEXT(e.info_file).c_str());
  std::snprintf(f->last_call, sizeof f->last_call, "%s", ENTRY_TEXT(e.last_call).c_str());
  f->speed = e.speed;
  f->total_calls = e.total_calls;
  f->parity = e.parity == 1 ? 'E' : e.parity == 2 ? 'O' : 'N';
  f->data_bits = e.data_bits == 7 ? '7' : '8';
  f->stop_bits = e.stop_bits == 2 ? '2' : '1';
  std::snprintf(f->duplex, sizeof f->duplex, "%s", e.duplex == 1 ? kHalfDuplex : kFullDuplex);
  ShowProtocol(f->protocol, sizeof f->protocol, ProtocolRowOf(e.protocol));
  // The first table name whose first letter matches is the one shown.
  for (int i = 0; i < kEmulationCount; ++i)
    if (EmulationTable.names[i][0] == e.emulation) {
      std::snprintf(f->emulation, sizeof f->emulation, "%s", EmulationTable.names[i]);
      break;
    }
}

// Every field is written back and the slot is marked changed, whether or not anything was edited.
void StoreForm(const EntryForm& f, PhoneEntry* e) {
  ENTRY_SET_TEXT(e->name, f.name);
  ENTRY_SET_TEXT(e->number, f.number);
  ENTRY_SET_TEXT(e->script, f.script);
  ENTRY_SET_TEXT(e->password, f.password);
  ENTRY_SET_TEXT(e->info_file, f.info_file);
  ENTRY_SET_TEXT(e->last_call, f.last_call);
  e->speed = f.speed;
  // The count is clamped to what the slot holds: 70000 is stored as 65535, and -3 as 0.
  e->total_calls = static_cast<uint16_t>(std::clamp<int32_t>(f.total_calls, 0, 65535));
  e->reserved = 0;
  // An emulation that no name stood for keeps its letter.
  if (f.emulation[0] != '\0') e->emulation = f.emulation[0];
  // Either the protocol's hotkey, or a space when the form shows kUndefined.
  e->protocol = f.protocol[0];
  // A parity letter other than N, E or O leaves the parity as it was.
  switch (std::toupper(static_cast<unsigned char>(f.parity))) {
    case 'N': e->parity = 0; break;
    case 'E': e->parity = 1; break;
    case 'O': e->parity = 2; break;
    default: break;
  }
  // Any character other than '7' stores 8 data bits, and any other than '2' stores 1 stop bit.
  e->data_bits = f.data_bits == '7' ? 7 : 8;
  e->stop_bits = f.stop_bits == '2' ? 2 : 1;
  e->duplex = std::strcmp(f.duplex, kHalfDuplex) == 0 ? 1 : 0;
  e->changed = 1;
}

}  // namespace

void EntryEditor(int slot) {
  // A slot outside the book leaves the editor without showing anything.
  if (slot < 0 || slot >= kPhoneSlots) return;
  static const char* const kSeparatorHelp =
      "\xB1" "ARROWS=move \xB1                                                \xB1 ESC=save entry \xB1";
  static const char* const kSeparatorEditHelp =
      "\xB1" "ARROWS=move \xB1                                                                 \xB1";
  static const char* const kHelp[] = {
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the name                            \xB1 ESC=save entry \xB1",
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the number                          \xB1 ESC=save entry \xB1",
      kSeparatorHelp,
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the speed setting                   \xB1 ESC=save entry \xB1",
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the parity setting                  \xB1 ESC=save entry \xB1",
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the data bits setting               \xB1 ESC=save entry \xB1",
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the stop bits setting               \xB1 ESC=save entry \xB1",
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the default dulpex (Half or Full)   \xB1 ESC=save entry \xB1",
      kSeparatorHelp,
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the auto-executing script           \xB1 ESC=save entry \xB1",
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the user password                   \xB1 ESC=save entry \xB1",
      kSeparatorHelp,
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the default protocol                \xB1 ESC=save entry \xB1",
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the default emulation               \xB1 ESC=save entry \xB1",
      kSeparatorHelp,
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the information/comments filename   \xB1 ESC=save entry \xB1",
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the last date of call               \xB1 ESC=save entry \xB1",
      "\xB1" "ARROWS=move \xB1 ENTER=Edit the total calls                     \xB1 ESC=save entry \xB1",
  };
  // The editing help, shown while a value is being edited, parallel to kHelp item by item.
  static const char* const kEditHelp[] = {
      "\xB1" "ARROWS=move \xB1 Edit the name                                                   \xB1",
      "\xB1" "ARROWS=move \xB1 Edit the phone number \xB1 use a comma for a 1/2 second delay      \xB1",
      kSeparatorEditHelp,
      "\xB1" "ARROWS=move \xB1 Edit the speed (300,1200,2400,4800 - 115200)                    \xB1",
      "\xB1" "ARROWS=move \xB1 Edit the parity N=None, O=Odd, E=Even                           \xB1",
      "\xB1" "ARROWS=move \xB1 Edit the data bits, either 7 or 8                               \xB1",
      "\xB1" "ARROWS=move \xB1 Edit the number of stop bits, either 1 or 2                     \xB1",
      "\xB1" "ARROWS=move \xB1 Edit the default duplex (H = Half, F=Full)                      \xB1",
      kSeparatorEditHelp,
      "\xB1" "ARROWS=move \xB1 Edit the auto-executing script                                  \xB1",
      "\xB1" "ARROWS=move \xB1 Edit the user password                                          \xB1",
      kSeparatorEditHelp,
      "\xB1" "ARROWS=move \xB1 Edit the default protocol (first letter)                        \xB1",
      "\xB1" "ARROWS=move \xB1 Edit the default emulation                                      \xB1",
      kSeparatorEditHelp,
      "\xB1" "ARROWS=move \xB1 Edit information and comments filename                          \xB1",
      "\xB1" "ARROWS=move \xB1 Edit the the last date of call                                  \xB1",
      "\xB1" "ARROWS=move \xB1 Edit the total calls                                            \xB1",
  };
  constexpr int kItems = sizeof kHelp / sizeof kHelp[0];
  // Keeps both help arrays in step with the 18 form items, separators included, because MenuRun
  // reads them by item index.
  static_assert(kItems == 18 && sizeof kEditHelp / sizeof kEditHelp[0] == kItems);

  PhoneEntry& entry = gPhoneBook.entries[slot];
  EntryForm form;
  // The menu items point into form, so form must stay alive until StoreForm has read it.
  FillForm(entry, &form);
  // c is the column where values start after the labels; w is the 18-column value width used for
  // the long texts.
  constexpr int c = kLabelWidth, w = kValueWidth;
  MenuItem items[kItems + 1];
  MenuItemSet(&items[0], " Name", c, w, 30, 2, 's', nullptr, form.name);
  MenuItemSet(&items[1], " nUmber", c, w, 40, 3, 's', nullptr, form.number);
  // An empty label with type ' ' is a separator row; its help entry is kSeparatorHelp.
  MenuItemSet(&items[2], "", 0, 0, 0, 0, ' ', nullptr, nullptr);
  MenuItemSet(&items[3], " Speed", c, 6, 6, 2, 'l', nullptr, &form.speed);
  MenuItemSet(&items[4], " Parity", c, 1, 1, 2, 'c', nullptr, &form.parity);
  MenuItemSet(&items[5], " Bits", c, 1, 1, 2, 'c', nullptr, &form.data_bits);
  MenuItemSet(&items[6], " sTop", c, 1, 1, 3, 'c', nullptr, &form.stop_bits);
  // The 'f' items run their function on the value when chosen, instead of a text edit.
  MenuItemSet(&items[7], " Duplex", c, w, 0, 2, 'f', ToggleDuplex, form.duplex);
  MenuItemSet(&items[8], "", 0, 0, 0, 0, ' ', nullptr, nullptr);
  MenuItemSet(&items[9], " sCript", c, w, 30, 3, 's', nullptr, form.script);
  MenuItemSet(&items[10], " pAssword", c, w, 30, 3, 'p', nullptr, form.password);
  MenuItemSet(&items[11], "", 0, 0, 0, 0, ' ', nullptr, nullptr);
  MenuItemSet(&items[12], " pRotocol", c, w, 0, 3, 'f', ChooseProtocol, form.protocol);
  MenuItemSet(&items[13], " Emulation", c, w, 0, 2, 'f', ChooseEmulation, form.emulation);
  MenuItemSet(&items[14], "", 0, 0, 0, 0, ' ', nullptr, nullptr);
  MenuItemSet(&items[15], " Info file", c, w, 60, 2, 's', nullptr, form.info_file);
  MenuItemSet(&items[16], " Last call", c, 8, 8, 2, 's', nullptr, form.last_call);
  MenuItemSet(&items[17], " Ttl calls", c, 4, 4, 2, 'l', nullptr, &form.total_calls);
  MenuItemSet(&items[kItems], kMenuEnd, 0, 0, 0, 0, ' ', nullptr, nullptr);

  // The form leaves with ESC only, and stores what it shows.
  MenuRun(50, 3, 80, 22, HelpLineRow(), items, kHelp, kEditHelp, kKeyEscape, 0, 0, kFormWidth,
          MenuColorsFromConfig(), "Edit Entry", 0, false);
  // Also runs after ESC, so leaving the form always keeps its values and marks the slot changed.
  StoreForm(form, &entry);
}
