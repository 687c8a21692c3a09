// Receive and send requests turned into transfers.
#include "transfer/front_end.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <filesystem>

#include "capture/capture_state.h"
#include "config/config.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/key_codes.h"
#include "platform/text_format.h"
#include "port/port_driver.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/menu.h"
#include "screen/virtual_screen.h"
#include "screen/windows.h"
#include "transfer/ascii_command.h"
#include "transfer/ascii_download.h"
#include "transfer/ascii_upload.h"
#include "transfer/batch_list.h"
#include "transfer/batch_list_screen.h"
#include "transfer/external_descriptor.h"
#include "transfer/external_discovery.h"
#include "transfer/external_run.h"
#include "transfer/port_link.h"
#include "transfer/progress.h"
#include "transfer/progress_events.h"
#include "transfer/upload_list.h"
#include "transfer/xymodem.h"
#include "transfer/zmodem.h"

TransferFrontEnd gTransfer;

namespace {

void (*gPriorities)(bool transferring) = nullptr;
void (*gHandOver)(std::function<void()> downloads) = nullptr;

void TransferPriorities(bool transferring) {
  if (gPriorities) gPriorities(transferring);
}

struct BuiltIn {
  const char* name;
  char hotkey;
  int16_t promptFilename;
  const char* autoReceive;
  const char* command;
};

constexpr BuiltIn kBuiltIns[] = {
    {"Zmodem-32 batch", 'Z', 0, "\x18" "B00", "@ZMODEM"},
    {"Xmodem", 'X', 1, "", "@XMODEM CSUM"},
    {"Xmodem CRC", 'C', 1, "", "@XMODEM CRC"},
    {"Xmodem-1k", '1', 1, "", "@XMODEM-1K"},
    {"Ymodem batch", 'Y', 0, "", "@YMODEM"},
    {"Ascii", 'A', 1, "", "@ASCII %2"},
};

std::string EntryName(int entry) { return CONFIG_TEXT(gConfig.ExternalProtocols[entry].Name); }

// A full path from the current directory, without a trailing '/'.
std::string CompletePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = path.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(path);
  if (p.is_relative()) p = std::filesystem::current_path(ec) / p;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string WithSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s.push_back('/');
  return s;
}

// Line settings for a binary transfer, and the user's back afterwards.  A
// socket line has no character format, and one the far side has closed must
// stay closed: opening it again would start a new session with the host.
void Line8N1() {
  if (PortPipeMode()) return;
  const Config& c = gConfig;
  PortOpen(c.Line.Port, c.Line.Speed, 0, 8, 1);
}

void LineRestore() {
  if (PortPipeMode()) return;
  const Config& c = gConfig;
  PortOpen(c.Line.Port, c.Line.Speed, c.Line.Parity, c.Line.DataBits, c.Line.StopBits);
}

// The plain-text transfers and external programs (which have the terminal
// while they run) use the whole 25-line screen, light grey on black;
// afterwards the user's screen height comes back.
void PlainTextScreen() {
  ConWindow(1, 1, 80, 25);
  ConSetLines25();
  ConSetAttribute(0x07);
  ConClearWindow();
}

void PlainTextScreenEnd() {
  if (gConfig.Display.ScreenRows > 25) ConSetLines50();
}

bool IsPlainText(ProtocolKind kind) { return kind == ProtocolKind::Ascii || kind == ProtocolKind::Message; }

bool AskText(const char* title, std::string* text) {
  char buffer[81];
  std::snprintf(buffer, sizeof buffer, "%.80s", text->c_str());
  if (Prompt(buffer, title, 6) != 0) return false;
  *text = buffer;
  return true;
}

void Log(const std::string& text) { LogWrite(text.c_str()); }

// Every transfer ends the same way: the priorities back, the end signal,
// the usage-log line of its outcome and the progress display reset.
int FinishTransfer(int result, TransferDirection direction) {
  TransferPriorities(false);
  SignalTransferEnd();
  if (direction == TransferDirection::Download)
    Log(result == 0 ? "File(s) received successfully" : "Error while receiving files, transfer terminated");
  else
    Log(result == 0 ? "File(s) sent successfully" : "Error while sending files, transfer terminated");
  ProgressReset(direction);
  return result;
}
int FinishReceive(int result) { return FinishTransfer(result, TransferDirection::Download); }
int FinishSend(int result) { return FinishTransfer(result, TransferDirection::Upload); }

// The X/Ymodem engine's variant of a built-in kind; false for the others.
bool XYVariantOf(ProtocolKind kind, XYVariant* variant) {
  switch (kind) {
    case ProtocolKind::XmodemChecksum: *variant = XYVariant::XmodemChecksum; return true;
    case ProtocolKind::XmodemCrc: *variant = XYVariant::XmodemCrc; return true;
    case ProtocolKind::Xmodem1k: *variant = XYVariant::Xmodem1k; return true;
    case ProtocolKind::Ymodem: *variant = XYVariant::Ymodem; return true;
    default: return false;
  }
}

// Ymodem and Zmodem uploads gather their files on the batch send list.
bool UsesBatchList(const char* command) {
  return std::strstr(command, "@YMODEM") != nullptr || std::strstr(command, "@ZMODEM") != nullptr;
}

// Names that did not fit into the upload text are not sent; the user is told
// before the transfer starts.
void TellLeftOut(int left) {
  if (left <= 0) return;
  PopupOpen("Status", 1, 50);
  ConPrint(" %d file(s) left out: the list is too long", left);
  PopupWait(6);
  PopupClose();
}

struct ScreenState {
  SavedScreen screen;
  ScreenState() { ScreenSave(&screen); }
  ~ScreenState() {
    ScreenRestore(&screen);
    CursorTerminal();
  }
};

}  // namespace

void TransferSetSessionHooks(void (*priorities)(bool transferring),
                             void (*handOver)(std::function<void()> downloads)) {
  gPriorities = priorities;
  gHandOver = handOver;
}

ProtocolKind ProtocolKindOf(const char* command) {
  std::string c = command ? command : "";
  if (c.find("@XMODEM CSUM") != std::string::npos) return ProtocolKind::XmodemChecksum;
  if (c.find("@XMODEM CRC") != std::string::npos) return ProtocolKind::XmodemCrc;
  if (c.find("@XMODEM-1K") != std::string::npos) return ProtocolKind::Xmodem1k;
  if (c.find("@YMODEM") != std::string::npos) return ProtocolKind::Ymodem;
  if (c.find("@ZMODEM") != std::string::npos) return ProtocolKind::Zmodem;
  if (c.find("@ASCII") != std::string::npos) return ProtocolKind::Ascii;
  if (c.find("@MESSAGE") != std::string::npos) return ProtocolKind::Message;
  return ProtocolKind::External;
}

void ProtocolTableBuildDefaults() {
  Config& cfg = gConfig;
  // Each built-in entry the table lacks (by name) goes into the first free
  // entry; an entry of the same name, the user's or an earlier start's,
  // stays as it is.  A table full of the user's own entries is left whole.
  for (const BuiltIn& b : kBuiltIns) {
    int free = -1;
    bool present = false;
    for (int i = 0; i < kProtocolCount && !present; ++i) {
      present = CONFIG_TEXT(cfg.ExternalProtocols[i].Name) == b.name;
      if (free < 0 && cfg.ExternalProtocols[i].Name[0] == '\0') free = i;
    }
    if (present || free < 0) continue;
    ProtocolEntry& e = cfg.ExternalProtocols[free];
    std::memset(&e, 0, sizeof e);
    CONFIG_SET_TEXT(e.Name, b.name);
    e.Hotkey = b.hotkey;
    e.PromptFilename = b.promptFilename;
    CONFIG_SET_TEXT(e.AutoReceive, b.autoReceive);
    CONFIG_SET_TEXT(e.ReceiveCommand1, b.command);
    CONFIG_SET_TEXT(e.SendCommand1, b.command);
  }
  // Then the protocol programs found on this machine and the descriptor
  // files, each only when the table lacks its name.
  ProtocolTableAddPrograms();
  ProtocolTableAddDescriptors();
  // The auto-download setting decides at every start whether the built-in
  // Zmodem entry starts a download by itself: its auto-receive string is
  // the Zmodem opening when the setting is on and empty when it is off, so
  // a string erased while it was off comes back once it is on again.
  const BuiltIn& zmodem = kBuiltIns[0];
  for (ProtocolEntry& e : cfg.ExternalProtocols) {
    if (CONFIG_TEXT(e.Name) != zmodem.name || CONFIG_TEXT(e.ReceiveCommand1) != zmodem.command) continue;
    CONFIG_SET_TEXT(e.AutoReceive, cfg.Options.AutoDownload ? zmodem.autoReceive : "");
    break;
  }
}

int ProtocolCount() {
  int n = 0;
  while (n < kProtocolCount && gConfig.ExternalProtocols[n].Name[0] != '\0') ++n;
  return n;
}

std::string FindNameOnScreen() {
  int rows = gConfig.Display.ScreenRows;
  for (int row = rows - 1; row >= 0; --row) {
    std::string text = DisplayRowText(row);
    std::string candidate;
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (std::isspace(c)) {
        candidate.clear();
        continue;
      }
      if (c == '.' && !candidate.empty()) {
        std::string ext;
        size_t j = i + 1;
        while (j < text.size() && ext.size() < 3 && text[j] != '.' && !std::isspace(static_cast<unsigned char>(text[j])))
          ext.push_back(text[j++]);
        if (ext.size() == 3 && j < text.size() && std::isspace(static_cast<unsigned char>(text[j])))
          return candidate + "." + ext;
      }
      candidate.push_back(static_cast<char>(c));
      if (candidate.size() >= 9) candidate.clear();
    }
  }
  return "";
}

namespace {

// Where a download goes: the script's path, else the download directory,
// or the file the user names there when the entry asks for a name.  False
// when the user leaves the question with Escape.
bool ChooseReceivePath(const ProtocolEntry& e, std::string* path) {
  *path = CONFIG_TEXT(gConfig.Options.DownloadDir);
  if (!gTransfer.scriptPath.empty()) {
    *path = gTransfer.scriptPath;
  } else if (e.PromptFilename) {
    *path = WithSlash(path->empty() ? std::string() : CompletePath(*path)) + gTransfer.defaultFileName;
    if (!AskText("Filename to receive", path)) return false;
  }
  return true;
}

// Receiving with the entry's programs: they write into the receive path (or
// the file the user named), and the line settings are put back afterwards,
// since a program may have changed them.
int ReceiveExternal(int entry) {
  const Config& cfg = gConfig;
  const ProtocolEntry& e = cfg.ExternalProtocols[entry];
  ScreenState restore;
  std::string path;
  if (!ChooseReceivePath(e, &path)) return 1;
  TransferPriorities(true);
  path = CompletePath(path);
  PlainTextScreen();
  Log("Receive file(s) " + path + " using " + EntryName(entry) + " protocol");
  int result = ExternalRunCommands(CONFIG_TEXT(e.ReceiveCommand1), CONFIG_TEXT(e.ReceiveCommand2), {path});
  SleepMs(250);
  LineRestore();
  PortSetXonXoff(cfg.Options.XonXoff);
  PlainTextScreenEnd();
  return FinishReceive(result);
}

// Sending with the entry's programs: the typed list's names (double quotes
// group a name with blanks) reach them one argument each.
int SendExternal(int entry) {
  const Config& cfg = gConfig;
  const ProtocolEntry& e = cfg.ExternalProtocols[entry];
  ScreenState restore;
  std::string upload = CONFIG_TEXT(cfg.Options.UploadDir);
  std::string list = WithSlash(upload.empty() ? std::string() : CompletePath(upload)) + gTransfer.defaultFileName;
  if (!gTransfer.scriptPath.empty())
    list = gTransfer.scriptPath;
  else if (!AskText("Filename to send", &list))
    return 1;
  TransferPriorities(true);
  PlainTextScreen();
  Log("Send file(s) " + list.substr(0, 80) + " using " + EntryName(entry) + " protocol");
  int result = ExternalRunCommands(CONFIG_TEXT(e.SendCommand1), CONFIG_TEXT(e.SendCommand2), SplitFileList(list));
  PlainTextScreenEnd();
  return FinishSend(result);
}

}  // namespace

int ReceiveFiles(int entry) {
  if (entry < 0 || entry >= kProtocolCount) return 1;
  const Config& cfg = gConfig;
  const ProtocolEntry& e = cfg.ExternalProtocols[entry];
  ProtocolKind kind = ProtocolKindOf(e.ReceiveCommand1);
  if (kind == ProtocolKind::External) return ReceiveExternal(entry);
  XYVariant variant = XYVariant::Ymodem;
  bool xy = XYVariantOf(kind, &variant);
  ScreenState restore;
  std::string path;
  if (!ChooseReceivePath(e, &path)) return 1;
  TransferPriorities(true);
  path = CompletePath(path);
  if (IsPlainText(kind)) {
    // The capture goes into the file the user (or the script) named; a file
    // that cannot be created ends it at once and is no failure.
    PlainTextScreen();
    Log("Receive file(s) " + path + " using " + EntryName(entry) + " protocol");
    AsciiDownload(AsciiExpandCommand(CONFIG_TEXT(e.ReceiveCommand1), path, cfg.Line.Port, cfg.Line.Speed));
    SleepMs(250);
    LineRestore();
    PortSetXonXoff(cfg.Options.XonXoff);
    PlainTextScreenEnd();
    TransferPriorities(false);
    SignalTransferEnd();
    Log("File(s) received successfully");
    ProgressReset(TransferDirection::Download);
    return 0;
  }
  bool oneFile = xy && variant != XYVariant::Ymodem;
  Log((oneFile ? "Receive file " : "Receive to ") + path + " using " + EntryName(entry) + " protocol");
  ConWindow(1, 1, 80, 25);
  ProgressOpen();
  CursorHidden();
  ProgressReset(TransferDirection::Download);
  // The X/Ymodem engine runs on the line as it is set.
  if (!xy) Line8N1();
  ProgressEvents events;
  PortLink link(&events);
  TransferResult received =
      xy ? XYReceive(link, variant, path)
         : ZmodemReceive(link, path, cfg.Line.Speed, cfg.Options.Crc32 != 0, cfg.Options.RenameIfFat != 0,
                         cfg.Options.RenameDuplicates != 0, CONFIG_TEXT(cfg.Options.RenameFormat),
                         cfg.Options.ResumeDownloads);
  int result = received == TransferResult::Complete ? 0 : 1;
  LineRestore();
  return FinishReceive(result);
}

int SendFiles(int entry) {
  if (entry < 0 || entry >= kProtocolCount) return 1;
  const Config& cfg = gConfig;
  const ProtocolEntry& e = cfg.ExternalProtocols[entry];
  ProtocolKind kind = ProtocolKindOf(e.SendCommand1);
  if (kind == ProtocolKind::External) return SendExternal(entry);
  XYVariant variant = XYVariant::Ymodem;
  bool xy = XYVariantOf(kind, &variant);
  ScreenState restore;
  std::string upload = CONFIG_TEXT(cfg.Options.UploadDir);
  std::string list = WithSlash(upload.empty() ? std::string() : CompletePath(upload)) + gTransfer.defaultFileName;
  if (!gTransfer.scriptPath.empty()) {
    list = gTransfer.scriptPath;
  } else if (UsesBatchList(e.SendCommand1)) {
    if (BatchScreen() != 1) return 1;
    TellLeftOut(BatchListText(&list, kBatchTextLimit));
  } else if (!AskText("Filename to send", &list)) {
    return 1;
  }
  TransferPriorities(true);
  if (IsPlainText(kind)) {
    // A file that cannot be opened ends the upload at once and is no failure.
    PlainTextScreen();
    Log("Send file(s) " + list.substr(0, 80) + " using " + EntryName(entry) + " protocol");
    std::string command = AsciiExpandCommand(CONFIG_TEXT(e.SendCommand1), list, cfg.Line.Port, cfg.Line.Speed);
    if (kind == ProtocolKind::Ascii)
      AsciiUpload(command);
    else
      MessageUpload(command);
    PlainTextScreenEnd();
    TransferPriorities(false);
    SignalTransferEnd();
    Log("File(s) sent successfully");
    ProgressReset(TransferDirection::Upload);
    return 0;
  }
  bool oneFile = xy && variant != XYVariant::Ymodem;
  Log((oneFile ? "Send file " : "Send file(s) ") + list.substr(0, 80) + " using " + EntryName(entry) + " protocol");
  ConWindow(1, 1, 80, 25);
  ProgressOpen();
  CursorHidden();
  if (xy) {
    ProgressReset(TransferDirection::Upload);
    ProgressEvents events;
    PortLink link(&events);
    int result = XYSend(link, variant, list) == TransferResult::Complete ? 0 : 1;
    LineRestore();
    return FinishSend(result);
  }
  std::vector<std::string> files = SplitFileList(list);
  int result = files.empty() ? 1 : 0;
  // One watchdog for the whole list (a lost carrier is told once); a
  // failed file goes on to the next, a cancelled one ends the list.
  ProgressEvents events;
  for (size_t i = 0; i < files.size(); ++i) {
    ProgressReset(TransferDirection::Upload);
    Line8N1();
    PortLink link(&events);
    TransferResult sent = ZmodemSendFile(link, files[i], i + 1 == files.size(), cfg.Line.Speed,
                                         cfg.Options.Crc32 != 0, cfg.Options.ResumeUploads != 0);
    result = sent == TransferResult::Complete ? 0 : 1;
    LineRestore();
    if (sent == TransferResult::Cancelled) break;
  }
  return FinishSend(result);
}

namespace {

// A menu of protocol entries; choosing one runs `run` with its index.
void ProtocolMenu(const char* title, const char* help, bool withAscii, int (*run)(int), int maxLines) {
  std::vector<MenuItem> items;
  std::vector<int> entries;
  std::vector<const char*> helps;
  int count = ProtocolCount();
  for (int i = 0; i < count; ++i) {
    std::string name = EntryName(i);
    if (!withAscii && name == "Ascii") continue;
    MenuItem item{};
    std::string label = "  " + name;
    char hot = gConfig.ExternalProtocols[i].Hotkey;
    size_t at = hot ? label.find(hot) : std::string::npos;
    MenuItemSet(&item, label.c_str(), 0, 0, 0, at == std::string::npos ? 0 : static_cast<int>(at) + 1, 'r', nullptr,
                nullptr);
    items.push_back(item);
    entries.push_back(i);
    helps.push_back(help);
  }
  MenuItem end{};
  MenuItemSet(&end, kMenuEnd, 0, 0, 0, 0, 'n', nullptr, nullptr);
  items.push_back(end);
  int lines = std::min<int>(static_cast<int>(entries.size()), maxLines);
  int initial = 1;
  for (size_t k = 0; k < entries.size(); ++k)
    if (entries[k] + 1 == gConfig.Options.DefaultProtocol) initial = static_cast<int>(k) + 1;
  int32_t chosen = MenuRun(2, 1, 27, lines + 2, gConfig.Display.StatusLineRow, items.data(), helps.data(), nullptr,
                           kKeyEscape, 0, 1, 24, MenuColorsFromConfig(), title, initial, false);
  if (chosen >= 0 && chosen < static_cast<int32_t>(entries.size())) run(entries[chosen]);
}

void DiskStatusBox() {
  const ColorsBlock& c = gConfig.Colors;
  std::string download = CONFIG_TEXT(gConfig.Options.DownloadDir);
  std::error_code ec;
  std::string current = std::filesystem::current_path(ec).string();
  std::string probe = !download.empty() && std::filesystem::exists(download, ec) ? download : current;
  struct statvfs fs{};
  unsigned long long freeBytes = statvfs(probe.c_str(), &fs) == 0 ? static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize : 0;
  WindowOpen(30, 2, 80, 15, c.MenuFg, c.MenuBg, c.MenuBorderFg, c.MenuBorderBg, "Disk Status", 0);
  ConPrint("\n\r Drive / has %s bytes available\n\r\n\r", FormatThousands(static_cast<long>(freeBytes)).c_str());
  ConPrint(" Current directory\n\r  %.45s\n\r\n\r", current.c_str());
  ConPrint(" Download directory\n\r  %.45s", download.empty() ? "(current directory)" : download.c_str());
}

}  // namespace

void ReceiveMenu() {
  gTransfer.defaultFileName = FindNameOnScreen();
  DiskStatusBox();
  ProtocolMenu("Receive File",
               "\xB1 ESC=Quit \xB1 ARROWS=move \xB1 ENTER=Receive using protocol                        \xB1",
               false, ReceiveFiles, 18);
  WindowClose();
}

void SendMenu() {
  ProtocolMenu("Send Files",
               "\xB1 ESC=Quit \xB1 ARROWS=move \xB1 ENTER=Send   using protocol                         \xB1", true,
               SendFiles, 15);
}

namespace {

// The header that starts an auto-receive is no text of the far side: its
// glyphs, from the '*' run in front of the trigger to the end of the row, are
// erased before the transfer saves the screen.  Called before the emulation
// sees the line end, so the cursor still stands on the header's row.
void EraseHeaderOnScreen(std::string_view line, size_t triggerAt) {
  const TransferFrontEnd& t = gTransfer;
  if (triggerAt == 0 || line[triggerAt - 1] != '*' || t.padRow != VsWhereY()) return;
  // The cursor stays where the header began: what the far side sends after
  // the transfer takes the header's place.
  VsGotoXY(t.padColumn, t.padRow);
  VsDeleteChars(81 - t.padColumn);
}

// The downloads that a header asked for, on the command thread with the
// terminal paused: the default name picked from the flushed screen, then
// each matching entry in table order.
void AutoReceiveRun(const std::vector<int>& entries) {
  gTransfer.defaultFileName = FindNameOnScreen();
  SleepMs(100);
  for (int entry : entries) ReceiveFiles(entry);
}

}  // namespace

uint8_t AutoReceiveScan(uint8_t ch) {
  TransferFrontEnd& t = gTransfer;
  if (ch != '\r' && ch != '\n') {
    if (ch == '*' && (t.autoLength == 0 || t.autoLine[t.autoLength - 1] != '*')) {
      t.padColumn = VsWhereX();
      t.padRow = VsWhereY();
    }
    if (t.autoLength < 80) t.autoLine[t.autoLength++] = static_cast<char>(ch);
    return ch;
  }
  std::string_view line(t.autoLine, static_cast<size_t>(t.autoLength));
  t.autoLength = 0;
  if (!gHandOver || line.empty()) return ch;
  std::vector<int> entries;
  for (int i = 0; i < kProtocolCount; ++i) {
    const char* field = gConfig.ExternalProtocols[i].AutoReceive;
    std::string_view trigger(field, strnlen(field, sizeof gConfig.ExternalProtocols[i].AutoReceive));
    size_t at = trigger.empty() ? std::string_view::npos : line.find(trigger);
    if (at == std::string_view::npos) continue;
    EraseHeaderOnScreen(line, at);
    entries.push_back(i);
  }
  if (!entries.empty()) {
    // The bytes after the header are the protocol's: the display thread
    // stops taking them at once and the command thread runs the transfer.
    t.autoReceiveRan = true;
    gHandOver([entries] { AutoReceiveRun(entries); });
  }
  return ch;
}

void AutoReceiveScanRun(const uint8_t* run, size_t n) {
  TransferFrontEnd& t = gTransfer;
  size_t take = std::min(n, static_cast<size_t>(80 - t.autoLength));
  std::memcpy(t.autoLine + t.autoLength, run, take);
  t.autoLength += static_cast<int>(take);
}

bool AutoReceiveTookOver() {
  bool ran = gTransfer.autoReceiveRan;
  gTransfer.autoReceiveRan = false;
  return ran;
}

void SelectProtocolByHotkey(char hotkey) {
  gConfig.Options.DefaultProtocol = 1;
  for (int i = 0; i < kProtocolCount; ++i) {
    char h = gConfig.ExternalProtocols[i].Hotkey;
    if (h && std::toupper(static_cast<unsigned char>(h)) == std::toupper(static_cast<unsigned char>(hotkey))) {
      gConfig.Options.DefaultProtocol = static_cast<int16_t>(i + 1);
      return;
    }
  }
}

void SignalTransferEnd() {
  if (gConfig.Options.Music) Beep(1000);
}
