// The settings of GetKR and SetKR: one table row per keyword with its reader
// and its writer.  They run on the command thread while the terminal is
// paused, so the virtual screen, the emulation, the port and the phone book
// are touched directly.
#include "rexx/script_settings.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "capture/capture_state.h"
#include "capture/scrollback.h"
#include "config/config.h"
#include "core/commands.h"
#include "core/phone_book_session.h"
#include "core/programs.h"
#include "dialer/phone_book.h"
#include "emulation/emulation.h"
#include "keys/macro_screens.h"
#include "keys/owned_files.h"
#include "keys/translate_tables.h"
#include "platform/dir_walk.h"
#include "port/port_driver.h"
#include "rexx/script_state.h"
#include "screen/navigator.h"
#include "screen/virtual_screen.h"

namespace {

using Getter = std::string (*)();
using Setter = void (*)(const std::string& value, const std::string* file);

// One row of the settings table. The getter returns the current value as text; the setter gets the
// script's value and, when the script passed a third argument, a pointer to it. Setters that have
// no use for that argument ignore it.
struct Setting {
  const char* keyword;
  Getter get;
  Setter set;  // null: the keyword can only be read
};

// Decimal text of a number, sign included: 15 gives "15" and -1 gives "-1". Readers of numeric
// fields and flags all go through here, so a flag reads back as "0" or "1".
std::string Number(long value) { return std::to_string(value); }

// The slot the "Dialer..." keywords work on: the one the dialer last
// connected or a script selected with DIALERNUMBER.
PhoneEntry& Entry() { return gPhoneBook.entries[gPhoneBook.selected]; }

// The first letter of a text, upper-cased; 0 for an empty text.
char FirstUpper(const std::string& text) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 127. For example, "even"
  // gives 'E' and "" gives 0.
  return text.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

// The inverse of FirstUpper for one-letter fields: a stored 0 reads back as an empty string, not
// as a NUL character.
std::string Letter(char c) { return c ? std::string(1, c) : std::string(); }

// The capture file: the script's third argument, else the configured name,
// else "CAPTURE.FIL".
std::string CaptureName(const std::string* file) {
  // A passed argument wins even when it is empty; only its absence falls back to the
  // configuration.
  if (file) return *file;
  std::string name = CONFIG_TEXT(gConfig.Options.CaptureFile);
  return name.empty() ? "CAPTURE.FIL" : name;
}

// The file name matters only when capture is switched on; switching it off ignores it.
void SetCapture(const std::string& value, const std::string* file) {
  if (ScriptFlag(value))
    CaptureStart(CaptureName(file));
  else
    CaptureStop();
}

// When the flag is off, the log is stopped and any file argument is ignored.
void SetLog(const std::string& value, const std::string* file) {
  if (!ScriptFlag(value)) {
    LogStop(0);
    return;
  }
  // The name is stored in the configuration before LogStart, so the log that starts next uses the
  // script's file.
  if (file) CONFIG_SET_TEXT(gConfig.Options.LogFile, *file);
  LogStart(false);
}

void SetStatusLine(const std::string& value, const std::string*) {
  // The flag is stored as 1 or 0, and the screen layout is recomputed straight away so the change
  // shows without a restart.
  gConfig.Display.StatusLine = ScriptFlag(value) ? 1 : 0;
  ScreenRelayout();
}

void SetScrollBack(const std::string& value, const std::string*) {
  bool on = ScriptFlag(value);
  // This early return means ScrollbackStart and ScrollbackStop run only on a real change. Setting
  // ON while scrollback is already on keeps the buffer it has.
  if (on == (gConfig.Options.ScrollBack != 0)) return;
  gConfig.Options.ScrollBack = on ? 1 : 0;
  if (on)
    ScrollbackStart();
  else
    ScrollbackStop();
}

// The process has one drive, the root "/"; the current directory is both
// what the script sees and where the shell, downloads and capture start.
void SetCurrentDir(const std::string& value, const std::string*) {
  // WorkDir follows only a successful change; a directory that cannot be entered leaves both as
  // they were.
  if (DirChange(value)) WorkDir = DirCurrent();
}

void SetPhoneFile(const std::string& value, const std::string*) {
  // A name that is empty or has no file at BookPath is ignored, so the open book stays in use.
  if (value.empty() || !FileExists(BookPath(value))) return;
  // The open book is released before the configured name changes, and the book named by the new
  // setting is opened after it. Reordering these steps would pair the release or the open with the
  // wrong file.
  SessionReleasePhoneBook();
  CONFIG_SET_TEXT(gConfig.Options.PhoneFile, value);
  SessionOpenPhoneBook();
}

void SetMacroFile(const std::string& value, const std::string*) {
  // Only an existing owned file is accepted; the configuration is updated first so MacroLoad reads
  // the new name.
  if (value.empty() || !KeysOwnedFileExists(value)) return;
  CONFIG_SET_TEXT(gConfig.Options.MacroFile, value);
  MacroLoad();
}

void SetXlateFile(const std::string& value, const std::string*) {
  // As for the macro file: the new name is stored, then both translation tables are reloaded from
  // it.
  if (value.empty() || !KeysOwnedFileExists(value)) return;
  CONFIG_SET_TEXT(gConfig.Options.XlateFile, value);
  XlateLoadBoth();
}

// Configuration fields read as numbers and flags, written in memory only.
// decltype of the member names the field's own type (int16_t, int32_t).
#define NUMBER_FIELD(KEYWORD, FIELD, ...)                                              \
  Setting {                                                                            \
    KEYWORD, [] { return Number(gConfig.FIELD); }, [](const std::string& v, const std::string*) { \
      gConfig.FIELD = static_cast<decltype(gConfig.FIELD)>(ScriptNumber(v));           \
      __VA_ARGS__;                                                                     \
    }                                                                                  \
  }
// Any text ScriptFlag accepts is stored as 1 or 0. The optional trailing statements run after the
// store, so calls such as PortSetXonXoff see the new value.
#define FLAG_FIELD(KEYWORD, FIELD, ...)                                                \
  Setting {                                                                            \
    KEYWORD, [] { return Number(gConfig.FIELD); }, [](const std::string& v, const std::string*) { \
      gConfig.FIELD = ScriptFlag(v) ? 1 : 0;                                           \
      __VA_ARGS__;                                                                     \
    }                                                                                  \
  }
// The text is stored through CONFIG_SET_TEXT into the fixed configuration field. Any follow-up
// statement, such as ReopenPort for PIPENAME, runs after it.
#define TEXT_FIELD(KEYWORD, FIELD, ...)                                                \
  Setting {                                                                            \
    KEYWORD, [] { return CONFIG_TEXT(gConfig.FIELD); }, [](const std::string& v, const std::string*) { \
      CONFIG_SET_TEXT(gConfig.FIELD, v);                                               \
      __VA_ARGS__;                                                                     \
    }                                                                                  \
  }
// Texts of the selected phone book entry, cut to their fields.
#define ENTRY_TEXT_FIELD(KEYWORD, FIELD)                                                                \
  Setting {                                                                                             \
    KEYWORD, [] { return ENTRY_TEXT(Entry().FIELD); },                                                  \
        [](const std::string& v, const std::string*) { ENTRY_SET_TEXT(Entry().FIELD, v); }              \
  }
// The script's number is cast to the entry field's own type, found with decltype on PhoneEntry.
// The write goes to the currently selected slot.
#define ENTRY_NUMBER_FIELD(KEYWORD, FIELD)                                                               \
  Setting {                                                                                              \
    KEYWORD, [] { return Number(Entry().FIELD); }, [](const std::string& v, const std::string*) {         \
      Entry().FIELD = static_cast<decltype(PhoneEntry::FIELD)>(ScriptNumber(v));                         \
    }                                                                                                    \
  }

// Keywords are looked up linearly and without regard to case, so the first matching row wins. A
// null setter (ONLINE, DIALERFREEENTRY) makes the keyword read-only. Every "DIALER..." row except
// DIALERNUMBER works on the slot that DIALERNUMBER last selected.
const Setting kSettings[] = {
    {"TIMEOUT", [] { return Number(gScript.timeout); },
     [](const std::string& v, const std::string*) { gScript.timeout = static_cast<int>(ScriptNumber(v)); }},
    {"ECHOBACK", [] { return Number(gScript.echoBack); },
     [](const std::string& v, const std::string*) { gScript.echoBack = ScriptFlag(v); }},
    {"FGCOLOR", [] { return Number(VsGetAttribute() & 0x0F); },
     [](const std::string& v, const std::string*) { VsSetForeground(static_cast<int>(ScriptNumber(v))); }},
    {"BGCOLOR", [] { return Number((VsGetAttribute() >> 4) & 0x07); },
     [](const std::string& v, const std::string*) { VsSetBackground(static_cast<int>(ScriptNumber(v))); }},
    {"CURSORX", [] { return Number(VsWhereX()); },
     [](const std::string& v, const std::string*) { VsGotoXY(static_cast<int32_t>(ScriptNumber(v)), VsWhereY()); }},
    {"CURSORY", [] { return Number(VsWhereY()); },
     [](const std::string& v, const std::string*) { VsGotoXY(VsWhereX(), static_cast<int32_t>(ScriptNumber(v))); }},
    NUMBER_FIELD("EMULATION", Options.Emulation, EmuSelect(gConfig.Options.Emulation)),
    NUMBER_FIELD("ECHO", Options.Echo),
    NUMBER_FIELD("LINEFEEDS", Options.LineFeeds),
    NUMBER_FIELD("BSISDEL", Options.BsIsDel, XlateSetBackspaceIsDel(gConfig.Options.BsIsDel != 0)),
    FLAG_FIELD("XONXOFF", Options.XonXoff, PortSetXonXoff(gConfig.Options.XonXoff)),
    {"CAPTURE", [] { return Number(gCaptureState.captureOn); }, SetCapture},
    TEXT_FIELD("CAPTUREFILE", Options.CaptureFile),
    {"ONLINE", [] { return Number((PortModemStatus() & kSignalCarrier) != 0); }, nullptr},
    {"CURRENTDIR", [] { return DirCurrent(); }, SetCurrentDir},
    // The one drive is always the current one.
    {"CURRENTDISK", [] { return NavDriveOf(DirCurrent()); }, [](const std::string&, const std::string*) {}},
    TEXT_FIELD("LOGFILE", Options.LogFile),
    {"LOG", [] { return Number(gConfig.Options.Log); }, SetLog},
    FLAG_FIELD("RTSCTS", Line.RtsCts, PortCheckCts()),
    {"STATUSLINE", [] { return Number(gConfig.Display.StatusLine); }, SetStatusLine},
    FLAG_FIELD("DOORWAY", Options.Doorway),
    {"PRINTER", [] { return Number(gCaptureState.printerOn); },
     [](const std::string& v, const std::string*) { PrinterSwitch(ScriptFlag(v) ? 1 : 0); }},
    {"PHONEFILE", [] { return CONFIG_TEXT(gConfig.Options.PhoneFile); }, SetPhoneFile},
    {"MACROFILE", [] { return CONFIG_TEXT(gConfig.Options.MacroFile); }, SetMacroFile},
    {"XLATEFILE", [] { return CONFIG_TEXT(gConfig.Options.XlateFile); }, SetXlateFile},
    NUMBER_FIELD("PORT", Line.Port, ReopenPort()),
    NUMBER_FIELD("SPEED", Line.Speed, ReopenPort()),
    NUMBER_FIELD("PARITY", Line.Parity, ReopenPort()),
    NUMBER_FIELD("DATABITS", Line.DataBits, ReopenPort()),
    NUMBER_FIELD("STOPBITS", Line.StopBits, ReopenPort()),
    FLAG_FIELD("LOCKEDPORT", Line.LockedPort),
    TEXT_FIELD("PIPENAME", Line.PipeName, ReopenPort()),
    FLAG_FIELD("IGNORECARRIER", Options.IgnoreCarrier),
    FLAG_FIELD("CONNECTPOPUP", Options.ConnectPopup),
    FLAG_FIELD("MUSIC", Options.Music),
    FLAG_FIELD("DIALERONSTARTUP", Options.DialerOnStartup),
    {"SCROLLBACK", [] { return Number(gConfig.Options.ScrollBack); }, SetScrollBack},
    NUMBER_FIELD("CONNECTTIMEOUT", Options.ConnectTimeout),
    NUMBER_FIELD("REDIALWAIT", Options.RedialWait),
    {"PACING", [] { return Number(gScript.pacing); },
     [](const std::string& v, const std::string*) { gScript.pacing = static_cast<int>(ScriptNumber(v)); }},
    TEXT_FIELD("EDITOR", Options.Editor),
    TEXT_FIELD("ULDIR", Options.UploadDir),
    TEXT_FIELD("DLDIR", Options.DownloadDir),
    TEXT_FIELD("DUMPFILE", Options.DumpFile),
    {"LOCALONLY", [] { return Number(gScript.localOnly); },
     [](const std::string& v, const std::string*) { gScript.localOnly = ScriptFlag(v); }},
    // A slot number outside the book's 200 slots is ignored.
    {"DIALERNUMBER", [] { return Number(gPhoneBook.selected + 1); },
     [](const std::string& v, const std::string*) {
       // The script counts slots from 1 and the book from 0. Writing 5 selects index 4, and the
       // reader adds 1 back to give 5. Writing 0 or kPhoneSlots + 1 leaves the selection
       // unchanged.
       long slot = ScriptNumber(v);
       if (slot >= 1 && slot <= kPhoneSlots) gPhoneBook.selected = static_cast<int>(slot - 1);
     }},
    ENTRY_TEXT_FIELD("DIALERNAME", name),
    ENTRY_TEXT_FIELD("DIALERPHONENUMBER", number),
    ENTRY_TEXT_FIELD("DIALERINFOFILE", info_file),
    ENTRY_NUMBER_FIELD("DIALERSPEED", speed),
    {"DIALERPARITY",
     [] {
       // A stored 1 reads as "Even" and 2 as "Odd"; any other stored value reads as "None".
       uint8_t parity = Entry().parity;
       return std::string(parity == 1 ? "Even" : parity == 2 ? "Odd" : "None");
     },
     [](const std::string& v, const std::string*) {
       // Only the first letter counts: "odd", "Odd" and "O" all store 2. A value starting with any
       // other letter, or an empty one, leaves the parity as it was.
       char c = FirstUpper(v);
       if (c == 'N') Entry().parity = 0;
       if (c == 'E') Entry().parity = 1;
       if (c == 'O') Entry().parity = 2;
     }},
    ENTRY_TEXT_FIELD("DIALERSCRIPTFILE", script),
    ENTRY_NUMBER_FIELD("DIALERBITS", data_bits),
    ENTRY_NUMBER_FIELD("DIALERSTOP", stop_bits),
    {"DIALERDUPLEX", [] { return std::string(Entry().duplex ? "Half" : "Full"); },
     [](const std::string& v, const std::string*) {
       // "Full" stores 0 and "Half" stores 1, again by first letter only. On reading, any nonzero
       // duplex shows as "Half".
       char c = FirstUpper(v);
       if (c == 'F') Entry().duplex = 0;
       if (c == 'H') Entry().duplex = 1;
     }},
    ENTRY_TEXT_FIELD("DIALERPASSWORD", password),
    {"DIALERPROTOCOL", [] { return Letter(Entry().protocol); },
     [](const std::string& v, const std::string*) { Entry().protocol = FirstUpper(v); }},
    {"DIALEREMULATION", [] { return Letter(Entry().emulation); },
     [](const std::string& v, const std::string*) { Entry().emulation = FirstUpper(v); }},
    ENTRY_TEXT_FIELD("DIALERLASTCALL", last_call),
    ENTRY_NUMBER_FIELD("DIALERTOTALCALLS", total_calls),
    {"DIALERFREEENTRY",
     [] {
       // This scans slots 1 to kPhoneSlots - 1 for the first blank entry and returns its 1-based
       // number. For example, if slots 1 and 2 are in use and slot 3 is blank, the result is "3".
       for (int slot = 0; slot < kPhoneSlots - 1; ++slot)
         if (BookSlotBlank(gPhoneBook.entries[slot])) return Number(slot + 1);
       // When none of the earlier slots is blank, the last slot number is returned without
       // checking it.
       return Number(kPhoneSlots);
     },
     nullptr},
};

// strcasecmp makes "timeout", "Timeout" and "TIMEOUT" the same keyword. An unknown keyword gives
// null.
const Setting* Find(const std::string& keyword) {
  for (const Setting& s : kSettings)
    if (strcasecmp(s.keyword, keyword.c_str()) == 0) return &s;
  return nullptr;
}

}  // namespace

// An unknown keyword reads as an empty string, so a script cannot tell it apart from an empty text
// setting.
std::string ScriptGetSetting(const std::string& keyword) {
  const Setting* s = Find(keyword);
  return s ? s->get() : std::string();
}

// Unknown keywords and read-only ones are ignored without any report. Otherwise the setter
// receives the value and the optional file argument unchanged.
void ScriptSetSetting(const std::string& keyword, const std::string& value, const std::string* file) {
  const Setting* s = Find(keyword);
  if (s && s->set) s->set(value, file);
}
