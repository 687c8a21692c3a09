// Capture file, printer, usage log, screen dump and the ANSI colour sender.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "capture/capture_state.h"
#include "config/config.h"
#include "platform/printer.h"
#include "platform/utf8_line.h"
#include "platform/display.h"
#include "port/port_driver.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/menu.h"
#include "screen/windows.h"

CaptureState gCaptureState;

namespace {

// Every function below reads and changes the shared capture state through this alias.
CaptureState& cs = gCaptureState;

// Opens a one-row Status popup of the given width, prints the text, waits through PopupWait(1) and
// closes it again; callers pass a width that fits their message, such as 14 for "Log stopped".
void StatusPopup(int width, const char* text) {
  PopupOpen("Status", 1, width);
  ConPrint("%s", text);
  PopupWait(1);
  PopupClose();
}

// Asks for a file name in a config text field; true when accepted.
bool AskName(char* field, size_t size, const char* title, const char* help) {
  // The field is copied into an 81-byte buffer of at most 80 characters, so Prompt edits a copy
  // and the field stays unchanged when Prompt returns non-zero.
  char text[81] = {};
  std::snprintf(text, sizeof text, "%.80s", field);
  char line[96];
  // The help text is padded to 65 columns so the ESC hint lands at the same place on the status
  // row whatever the help says.
  std::snprintf(line, sizeof line, "%-65s\xB1 ESC to exit \xB1", help);
  StatusMessage(line, gConfig.Display.StatusLineRow);
  if (Prompt(text, title, 5) != 0) return false;
  // The accepted text is cut to the field's size, so the 61-byte fields of the callers keep at
  // most 60 of the 80 characters that could be typed.
  std::snprintf(field, size, "%s", text);
  return true;
}

// A write that failed (a full disk, a vanished directory) stops that output;
// the terminal says so once the emulation that ended the line has returned,
// and what was written before stays in the file.
void OutputFailed(FILE** file, std::atomic<bool>* on, const char* what) {
  // When the failed write left errno at 0, EIO's text is used so the message still names a reason.
  cs.lastError = std::string(what) + " stopped: " + std::strerror(errno ? errno : EIO);
  if (*file) {
    // The printer stream comes from PrinterOpen and is closed through PrinterClose; the capture
    // file is closed with fclose.
    if (on == &cs.printerOn)
      PrinterClose(*file);
    else
      std::fclose(*file);
  }
  *file = nullptr;
  *on = false;
  // The notice is appended, not replaced, so when both outputs fail on the same line both reports
  // reach the terminal through CaptureTakeNotice.
  cs.notice += "\r\n[" + cs.lastError + "]\r\n";
}

bool WriteOut(FILE* f, const char* text, bool lineEnd) {
  // errno is cleared first so that OutputFailed reports this write's error and not an older one.
  errno = 0;
  std::fputs(text, f);
  // Flushing at each line end pushes a finished line out at once, and a failure then shows in
  // ferror on that line and not at a later buffered write.
  if (lineEnd) std::fflush(f);
  return !std::ferror(f);
}


}  // namespace

void CaptureText(const char* text) {
  // A line end is any '\n' in the text; CaptureOutputLineEnd passes exactly "\n".
  bool lineEnd = std::strchr(text, '\n') != nullptr;
  if (cs.captureOn && cs.captureFile) {
    std::string utf8;
    const char* captured = text;
    // With a UTF-8 line, the code page 437 bytes the builder holds are encoded back to UTF-8 for
    // the capture file only; the printer below gets the text as given.
    if (cs.lineUtf8) {
      Utf8EncodeCp437(reinterpret_cast<const uint8_t*>(text), std::strlen(text), &utf8);
      captured = utf8.c_str();
    }
    // A failed capture write does not keep the printer from getting the same text.
    if (!WriteOut(cs.captureFile, captured, lineEnd)) OutputFailed(&cs.captureFile, &cs.captureOn, "Capture");
  }
  if (cs.printerOn && cs.printer && !WriteOut(cs.printer, text, lineEnd))
    OutputFailed(&cs.printer, &cs.printerOn, "Printer");
}

void CaptureSetLineUtf8(bool utf8) { cs.lineUtf8 = utf8; }

// Swapping leaves cs.notice empty, so each notice is handed out once; the result is empty when
// nothing failed.
std::string CaptureTakeNotice() {
  std::string notice;
  notice.swap(cs.notice);
  return notice;
}

void CaptureStart(const std::string& name) {
  Config& cfg = gConfig;
  // With a name, or with a capture running, this branch is taken: running with no name stops the
  // capture, running with a name moves to the new file; with no name and nothing running the user
  // is asked below.
  if (!name.empty() || cs.captureOn) {
    if (cs.captureOn && name.empty()) {
      CaptureStop();
      return;
    }
    if (cs.captureOn) {
      // The old file is closed before the name changes, so one capture file is open at a time and
      // captureOn is false while the new one opens.
      std::fclose(cs.captureFile);
      cs.captureFile = nullptr;
      cs.captureOn = false;
      LogWrite("Capture filename changed");
    }
    CONFIG_SET_TEXT(cfg.Options.CaptureFile, name);
    // Opened for appending, an existing capture file is extended and not overwritten.
    cs.captureFile = std::fopen(cfg.Options.CaptureFile, "a+");
    if (!cs.captureFile) {
      cs.lastError = "Cannot open " + CONFIG_TEXT(cfg.Options.CaptureFile) + ": " + std::strerror(errno);
      // When the open fails the capture stays off and the reason is left in lastError, without a
      // popup.
      return;
    }
  } else {
    // The question repeats after each file that cannot be opened, until one opens or the prompt is
    // left.
    for (;;) {
      char field[61];
      CONFIG_SET_TEXT(field, CONFIG_TEXT(cfg.Options.CaptureFile));
      if (!AskName(field, sizeof field, "Enter File For Capture", "\xB1 Enter file for capture session")) return;
      CONFIG_SET_TEXT(cfg.Options.CaptureFile, field);
      cs.captureFile = std::fopen(field, "a+");
      if (cs.captureFile) break;
      PopupOpen("Status", 2, 56);
      ConPrint(" Cannot open %.40s:\n\r %s", field, std::strerror(errno));
      PopupWait(4);
      PopupClose();
    }
  }
  cs.captureOn = true;
  PopupOpen("Status", 1, 20);
  ConPrint(" Capture started");
  LogWrite(("Capture to " + CONFIG_TEXT(cfg.Options.CaptureFile) + " started").c_str());
  PopupWait(1);
  PopupClose();
}

void CaptureStop() {
  if (!cs.captureOn) return;
  PopupOpen("Status", 1, 20);
  std::fclose(cs.captureFile);
  cs.captureFile = nullptr;
  cs.captureOn = false;
  ConPrint(" Capture Off");
  LogWrite("Capture turned off");
  PopupWait(1);
  PopupClose();
}

void PrinterSwitch(int request) {
  PopupOpen("Status", 1, 25);
  // A negative request flips the current state, 0 gives off and any positive value on; for example
  // request 2 with the printer off turns it on.
  bool want = request < 0 ? !cs.printerOn : request > 0;
  if (!want && cs.printerOn) {
    // A form feed and two bytes of value 7 go out before the pipe is closed.
    std::fprintf(cs.printer, "\f%c%c", 7, 7);
    PrinterClose(cs.printer);
    cs.printer = nullptr;
    cs.printerOn = false;
    ConPrint(" Printer Off");
    LogWrite("Printer capture off");
  } else if (want && !cs.printerOn) {
    cs.printer = PrinterOpen();
    if (!cs.printer) {
      ConPrint(" Cannot open printer");
    } else {
      cs.printerOn = true;
      ConPrint(" Printer capture on");
      // A single byte of value 7 is written to the printer right after it opens.
      std::fputc(7, cs.printer);
      LogWrite("Printer capture started");
    }
  } else {
    // The request matches the current state, so the state is only shown.
    ConPrint(cs.printerOn ? " Printer capture on" : " Printer Off");
  }
  PopupWait(1);
  PopupClose();
}

void LogStart(bool ask) {
  Config& cfg = gConfig;
  // An open log is left as it is; no second file is opened.
  if (cs.logOpen) return;
  if (ask) {
    for (;;) {
      char field[61];
      CONFIG_SET_TEXT(field, CONFIG_TEXT(cfg.Options.LogFile));
      if (!AskName(field, sizeof field, "Log usage to what file or device?", "\xB1 Enter file for the usage log"))
        return;
      CONFIG_SET_TEXT(cfg.Options.LogFile, field);
      cs.logFile = std::fopen(field, "a+");
      if (cs.logFile) break;
      PopupOpen("Status", 2, 56);
      ConPrint(" Cannot open %.40s:\n\r %s", field, std::strerror(errno));
      PopupWait(4);
      PopupClose();
    }
  } else {
    // Without asking, the configured name opens in "a" mode, while a file asked for above opens in
    // "a+".
    cs.logFile = std::fopen(cfg.Options.LogFile, "a");
    if (!cs.logFile) {
      StatusPopup(22, "Unable to open log");
      return;
    }
  }
  cs.logOpen = true;
  // Log set to 1 records the log as on in the configuration; LogStop sets it to its keep argument.
  cfg.Options.Log = 1;
  std::string logName = CONFIG_TEXT(cfg.Options.LogFile);
  // The width is the name length plus 16, and anything past 33 becomes 36: a 10-character name
  // gives 26, a 20-character one gives 36, the most the %.20s below prints.
  int width = static_cast<int>(logName.size()) + 16;
  if (width > 33) width = 36;
  PopupOpen("Status", 1, width);
  ConPrint("Log started to %.20s", logName.c_str());
  LogWrite("Logging started");
  PopupWait(1);
  PopupClose();
}

void LogStop(int keep) {
  // The closing entry is written while the log is still open, before the file is closed.
  LogWrite("Log off");
  if (cs.logFile) std::fclose(cs.logFile);
  cs.logFile = nullptr;
  cs.logOpen = false;
  // keep becomes the Log setting, so a caller can stop logging now yet leave it set for the next
  // start.
  gConfig.Options.Log = static_cast<int16_t>(keep);
  StatusPopup(14, "Log stopped");
}

std::string LogLine(const struct tm& t, const char* message) {
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char line[256];
  // tm_year counts years since 1900, so 1900 is added back; the day and month names index their
  // tables modulo 7 and 12, and a line longer than 255 characters is cut.
  std::snprintf(line, sizeof line, "%s %s %02d %02d:%02d:%02d %4d | %s\n", kDays[t.tm_wday % 7],
                kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900, message);
  return line;
}

void LogWrite(const char* message) {
  // Nothing is written while the log is closed, has no file, or without a message.
  if (!cs.logOpen || !cs.logFile || !message) return;
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  errno = 0;
  std::fputs(LogLine(local, message).c_str(), cs.logFile);
  // Each entry is flushed at once so that a write failure is seen here and not on a later entry.
  std::fflush(cs.logFile);
  if (std::ferror(cs.logFile)) {
    // Logging stops; Log stays set so the next start tries again.
    cs.lastError = std::string("Usage log stopped: ") + std::strerror(errno ? errno : EIO);
    std::fclose(cs.logFile);
    cs.logFile = nullptr;
    cs.logOpen = false;
  }
}

void ScreenDump(const std::string& name) {
  Config& cfg = gConfig;
  // A given name replaces the configured dump file; otherwise the user is asked with the current
  // name filled in, and a non-zero Prompt result cancels the dump.
  if (!name.empty()) {
    CONFIG_SET_TEXT(cfg.Options.DumpFile, name);
  } else {
    char text[81];
    CONFIG_SET_TEXT(text, CONFIG_TEXT(cfg.Options.DumpFile));
    if (Prompt(text, "Dump screen to what file or device?", 5) != 0) return;
    CONFIG_SET_TEXT(cfg.Options.DumpFile, text);
  }
  // "w" replaces any earlier dump in that file; if it cannot be opened, the function returns
  // without a message or log entry.
  FILE* f = std::fopen(cfg.Options.DumpFile, "w");
  if (!f) return;
  LogWrite(("Screen dump to " + CONFIG_TEXT(cfg.Options.DumpFile)).c_str());
  for (int row = 0; row < cfg.Display.ScreenRows; ++row) {
    std::string text = DisplayRowText(row);
    // Trailing spaces are trimmed, and an all-space row becomes an empty line.
    size_t end = text.find_last_not_of(' ');
    text = end == std::string::npos ? std::string() : text.substr(0, end + 1);
    std::fputs(text.c_str(), f);
    // A full 80-character row runs straight into the next one.
    if (text.size() < 80) std::fputc('\n', f);
  }
  std::fclose(f);
}

std::string AnsiColorSequence(int foreground, int background) {
  // The table reorders colour indexes 0 to 7: 1 and 4 swap, 3 and 6 swap, and 0, 2, 5 and 7 stay.
  static const int kCode[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  char text[32];
  // Example: foreground 14 and background 1 give 1 because 14 is at least 8, then 14 & 7 = 6 maps
  // to 3 for 33 and 1 maps to 4 for 44, so the result is ESC[1;33;44m.
  std::snprintf(text, sizeof text, "%c[%d;%d;%dm", 27, foreground >= 8 ? 1 : 0, 30 + kCode[foreground & 7],
                40 + kCode[background & 7]);
  return text;
}

void SendAnsiColor() {
  const ColorsBlock& c = gConfig.Colors;
  // The cursor stays hidden while the picker is up and goes back to the terminal before the
  // sequence is sent.
  CursorHidden();
  // The picker starts from the last choice and stores the new one in cs, so the next call offers
  // it again.
  ColorPicker(&cs.ansiForeground, &cs.ansiBackground, 34, 5, c.MenuFg, c.MenuBg, c.MenuBorderFg, c.MenuBorderBg,
              "Send what ANSI color?");
  CursorTerminal();
  PortSendString(AnsiColorSequence(cs.ansiForeground, cs.ansiBackground).c_str(), 0);
}
