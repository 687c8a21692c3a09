// Load, save and creation values of the configuration record.
#include "config/config.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_names.h"
#include "platform/file_save.h"
#include "platform/host.h"

// As a global it starts zero-filled; ConfigLoad, ConfigSetCreationDefaults and ConfigRepair all
// write into it in place.
Config gConfig;

namespace {

// Holds the found path so the pointer ConfigPath returns stays valid until its next call.
std::string gConfigPath;

struct BlockSpan {
  size_t offset, size;
};

// The seven blocks in file order; the record is packed, so they lie end to end. Six blocks end at
// 11 + 166 + 14 + 178 + 1283 + 1122 = 2774 bytes, and the seventh adds 20 protocol entries of 329
// bytes for 9354.
constexpr BlockSpan kBlocks[] = {
    {offsetof(Config, ScreenInfo), sizeof(ScreenInfoBlock)},
    {offsetof(Config, Colors), sizeof(ColorsBlock)},
    {offsetof(Config, Display), sizeof(DisplayBlock)},
    {offsetof(Config, Line), sizeof(LineBlock)},
    {offsetof(Config, Options), sizeof(OptionsBlock)},
    {offsetof(Config, Modem), sizeof(ModemBlock)},
    {offsetof(Config, ExternalProtocols), sizeof(ProtocolEntry) * kProtocolCount},
};

// strncpy copies at most size - 1 bytes and pads the rest of that span with zeros; the last byte
// is then always the terminator.
void SetText(char* field, size_t size, const char* text) {
  std::strncpy(field, text, size - 1);
  field[size - 1] = '\0';
}
// sizeof(field) gives the field's length only when it is an array.
#define SET_TEXT(field, text) SetText(field, sizeof(field), text)

// Writes the first `blockCount` blocks as the whole file, through the
// crash-safe save; any failure ends the program at once with exit code 1.
void SaveBlocks(int blockCount) {
  // The end of the last block written is the file length: 2774 bytes for six blocks, 9354 for
  // seven.
  size_t size = kBlocks[blockCount - 1].offset + kBlocks[blockCount - 1].size;
  if (FileSaveWhole(ConfigPath(), &gConfig, size) == 0) return;
  // errno is read right after the failed save so the message names that failure.
  HostFatalExit(std::string("cannot write ") + ConfigPath() + ": " + std::strerror(errno));
}

}  // namespace

void ConfigSetText(char* field, size_t size, const std::string& text) {
  // A text longer than the field is cut: 100 characters into a 61-byte field copy 60 and the
  // terminator. Bytes after the terminator keep whatever they held.
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// strnlen stops at the field's size, so an unterminated field reads as all its bytes.
std::string ConfigText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

const char* ConfigPath() {
  // The lookup is made again on every call, so a file created or renamed meanwhile is found.
  gConfigPath = FindFileNoCase("", "KR.CFG");
  return gConfigPath.c_str();
}

bool ConfigExists() { return FileExistsNoCase("", "KR.CFG"); }

int ConfigLoad() {
  // Read-only is enough: a file the user made read-only is still used.
  FILE* f = std::fopen(ConfigPath(), "rb");
  if (!f) return -1;
  // The file's bytes go straight into the record's bytes, in file layout.
  auto* bytes = reinterpret_cast<unsigned char*>(&gConfig);
  // Each block is one read; a short file fills the record as far as it goes.
  for (const BlockSpan& b : kBlocks) {
    size_t got = std::fread(bytes + b.offset, 1, b.size, f);
    // A short read ends the load: that block keeps its bytes past those read, and later blocks
    // keep what they held. A 2774-byte file, as the first run writes, fills blocks A to F and
    // leaves the protocol entries as they were.
    if (got < b.size) break;
  }
  std::fclose(f);
  // Any file that opens counts as loaded, even an empty one.
  return 0;
}

void ConfigSave() { SaveBlocks(7); }

void ConfigSaveFirstRun() { SaveBlocks(6); }

// Each scheme's twelve values are in the order of the fields assigned below.
void ApplyColorScheme(int scheme) {
  struct Scheme {
    int16_t v[12];
  };
  // TerminalFg, TerminalBg, MessageFg, MenuFg, MenuBg, MenuSecondaryFg,
  // MenuBorderFg, MenuBorderBg, MenuHighlightFg, MenuHighlightBg,
  // StatusLineFg, StatusLineBg
  static constexpr Scheme kSchemes[4] = {
      {{7, 0, 15, 15, 7, 14, 15, 7, 14, 3, 0, 3}},   // Cool Cyan
      {{7, 0, 15, 7, 0, 15, 15, 0, 0, 7, 0, 7}},     // Moronic Monochrome
      {{7, 0, 15, 1, 7, 15, 15, 7, 15, 1, 14, 1}},   // Big Blue
      {{7, 0, 15, 14, 2, 10, 12, 2, 15, 5, 12, 0}},  // Neat-o Neon
  };
  // A scheme outside 0 to 3 leaves the colours as they were; right after the zero-fill in
  // ConfigSetCreationDefaults that means all zeros.
  if (scheme < 0 || scheme > 3) return;
  const int16_t* v = kSchemes[scheme].v;
  ColorsBlock& c = gConfig.Colors;
  c.TerminalFg = v[0];
  c.TerminalBg = v[1];
  c.MessageFg = v[2];
  c.MenuFg = v[3];
  c.MenuBg = v[4];
  c.MenuSecondaryFg = v[5];
  c.MenuBorderFg = v[6];
  c.MenuBorderBg = v[7];
  c.MenuHighlightFg = v[8];
  c.MenuHighlightBg = v[9];
  c.StatusLineFg = v[10];
  c.StatusLineBg = v[11];
}

void ConfigSetCreationDefaults(int colorScheme, int screenHeight) {
  // Starting from zeros leaves every reserved field and every field not set below at zero.
  std::memset(&gConfig, 0, sizeof gConfig);
  gConfig.ScreenInfo.WindowLeft = 1;
  gConfig.ScreenInfo.WindowTop = 1;
  gConfig.ScreenInfo.WindowRight = 80;
  // The screen height goes into one-byte fields here, so the cast narrows it.
  gConfig.ScreenInfo.WindowBottom = static_cast<uint8_t>(screenHeight);
  gConfig.ScreenInfo.CurrentAttribute = 7;
  gConfig.ScreenInfo.NormalAttribute = 7;
  gConfig.ScreenInfo.TextMode = 3;
  gConfig.ScreenInfo.ScreenHeight = static_cast<uint8_t>(screenHeight);
  gConfig.ScreenInfo.ScreenWidth = 80;
  gConfig.ScreenInfo.CursorColumn = 1;
  gConfig.ScreenInfo.CursorRow = 1;
  ApplyColorScheme(colorScheme);

  DisplayBlock& d = gConfig.Display;
  d.StatusLineRow = static_cast<int16_t>(screenHeight);
  d.StatusClock = 1;
  d.StatusOnlineTimer = 1;
  d.StatusPort = 1;
  d.ScreenRows = 25;
  d.Vga50 = 0;
  d.StatusLine = 1;

  LineBlock& l = gConfig.Line;
  l.Port = 1;
  l.NetworkType = 0;
  l.Speed = 2400;
  l.LockedPort = 0;
  l.DataBits = 8;
  l.Parity = 0;
  l.StopBits = 1;
  const int16_t addresses[8] = {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0, 0, 0, 0};
  const int16_t irqs[8] = {4, 3, 4, 3, 4, 4, 4, 4};
  // Only the first four ports get addresses; the other four are zero, and all eight get an
  // interrupt number.
  for (int i = 0; i < 8; ++i) {
    l.PortAddress[i] = addresses[i];
    l.PortIrq[i] = irqs[i];
  }
  l.RtsCts = 1;

  OptionsBlock& o = gConfig.Options;
  SET_TEXT(o.Editor, "E");
  SET_TEXT(o.PhoneFile, "KRFON");
  SET_TEXT(o.MacroFile, "KR.MAC");
  SET_TEXT(o.XlateFile, "KR.XLT");
  o.Emulation = 1;
  o.Log = 0;
  SET_TEXT(o.LogFile, "KRUSE.LOG");
  SET_TEXT(o.CaptureFile, "CAPTURE.FIL");
  SET_TEXT(o.ScrollBackFile, "SCROLL.SAV");
  SET_TEXT(o.PhoneSaveFile, "PHONE.SAV");
  SET_TEXT(o.DumpFile, "DUMP.SCR");
  o.ScrollBack = 1;
  o.ConnectTimeout = 45;
  o.RedialWait = 5;
  o.DefaultProtocol = 1;
  o.NormalCursor = 1;
  SET_TEXT(o.QuotePrefix, ">");
  o.Reserved3 = 1;
  o.Music = 1;
  o.DialPacing = 40;
  o.QuotePacing = 1;
  o.AutoDownload = 1;
  o.Crc32 = 1;
  o.RenameIfFat = 1;
  o.RenameDuplicates = 1;
  SET_TEXT(o.RenameFormat, "%f.%1e%n");
  o.ResumeDownloads = 2;
  o.AsciiCharPacing = 20;
  o.AsciiLinePacing = 25;
  o.AsciiStripLf = 1;
  o.AsciiExpandBlankLines = 1;

  ModemBlock& m = gConfig.Modem;
  SET_TEXT(m.ModemInit, "ATZ^M");
  SET_TEXT(m.DialPrefix, "ATDT");
  SET_TEXT(m.DialSuffix, "^M");
  SET_TEXT(m.HangupCommand, "^~^~+++^~^~^~ATH0^M");
  SET_TEXT(m.ConnectMessage, "CONNECT");
  SET_TEXT(m.NoConnect1, "BUSY");
  SET_TEXT(m.NoConnect2, "NO DIAL TONE");
  SET_TEXT(m.NoConnect3, "VOICE");
  SET_TEXT(m.NoConnect4, "NO CARRIER");
  SET_TEXT(m.ModemError, "ERROR");

  // Only the prompt flag is set, so every protocol entry keeps an empty name and empty commands.
  for (ProtocolEntry& p : gConfig.ExternalProtocols) p.PromptFilename = 1;
}
