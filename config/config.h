// The configuration record: every persistent setting of krterm, kept as one
// packed record that is both the live state of the program and the exact
// byte image of the file KR.CFG (seven blocks, 9354 bytes, little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct ScreenInfoBlock {  // block A
  uint8_t WindowLeft, WindowTop, WindowRight, WindowBottom;
  uint8_t CurrentAttribute, NormalAttribute, TextMode;
  uint8_t ScreenHeight, ScreenWidth, CursorColumn, CursorRow;
};

struct ColorsBlock {  // block B
  int16_t TerminalFg, TerminalBg, MessageFg, MenuFg, MenuBg, MenuSecondaryFg;
  int16_t MenuBorderFg, MenuBorderBg, MenuHighlightFg, MenuHighlightBg;
  uint8_t Reserved1[14];
  int16_t StatusLineFg, StatusLineBg;
  uint8_t Reserved2[128];
};

struct DisplayBlock {  // block C
  int16_t StatusLineRow, StatusClock, StatusOnlineTimer, StatusPort;
  int16_t ScreenRows, Vga50, StatusLine;
};

struct LineBlock {  // block D
  int16_t Port, NetworkType;
  int32_t Speed;
  int16_t LockedPort, DataBits, Parity, StopBits;
  int16_t PortAddress[8];
  int16_t PortIrq[8];
  int16_t RtsCts;
  char PipeName[128];
};

struct OptionsBlock {  // block E
  char Editor[61], PhoneFile[61], UploadDir[61], DownloadDir[61], ScriptPath[61];
  char MacroFile[61], XlateFile[61];
  int16_t Emulation, Log;
  char LogFile[61], CaptureFile[61], ScrollBackFile[61], PhoneSaveFile[61], DumpFile[61];
  int16_t Echo, LineFeeds, XonXoff, BiosVideo, ScrollBack, ConnectTimeout, RedialWait;
  int16_t Reserved1;
  int16_t Doorway, DefaultProtocol, NormalCursor, BsIsDel;
  int16_t Reserved2;
  char QuotePrefix[11];
  int16_t IgnoreCarrier;
  int16_t Reserved3;
  int16_t DialerOnStartup, Music, ConnectPopup, DialPacing, QuotePacing, MacroPacing;
  int16_t AutoDownload, Crc32, RenameIfFat, RenameDuplicates;
  char RenameFormat[26];
  int16_t ResumeUploads, ResumeDownloads, AsciiCharPacing, AsciiLinePacing;
  int16_t AsciiStripLf, AsciiStripCr, AsciiCrToCrLf, AsciiLfToCrLf, AsciiExpandBlankLines;
  uint8_t Reserved4[442];
};

struct ModemBlock {  // block F
  char ModemInit[61], DialPrefix[61], DialSuffix[61], HangupCommand[61];
  char ConnectMessage[61], NoConnect1[61], NoConnect2[61], NoConnect3[61];
  char NoConnect4[61], ModemError[61];
  uint8_t Reserved[512];
};

struct ProtocolEntry {  // one entry of block G
  char Name[21];
  char Hotkey;
  int16_t PromptFilename;
  char AutoReceive[61], ReceiveCommand1[61], ReceiveCommand2[61];
  char SendCommand1[61], SendCommand2[61];
};

constexpr int kProtocolCount = 20;

// The record.  Fields are reached as gConfig.Options.Echo and so on; the
// block structs keep the file's layout visible.
struct Config {
  ScreenInfoBlock ScreenInfo;
  ColorsBlock Colors;
  DisplayBlock Display;
  LineBlock Line;
  OptionsBlock Options;
  ModemBlock Modem;
  ProtocolEntry ExternalProtocols[kProtocolCount];
};

#pragma pack(pop)

static_assert(sizeof(ScreenInfoBlock) == 11);
static_assert(sizeof(ColorsBlock) == 166);
static_assert(sizeof(DisplayBlock) == 14);
static_assert(sizeof(LineBlock) == 178);
static_assert(sizeof(OptionsBlock) == 1283);
static_assert(sizeof(ModemBlock) == 1122);
static_assert(sizeof(ProtocolEntry) == 329);
static_assert(sizeof(Config) == 9354);
static_assert(offsetof(Config, Options) + offsetof(OptionsBlock, AsciiExpandBlankLines) == 1208);
static_assert(offsetof(Config, ExternalProtocols) == 2774);

// Multi-byte fields are stored little-endian; the record is used in place, so
// the program is built for little-endian hosts only.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "KR.CFG is little-endian");

constexpr size_t kConfigFileSize = sizeof(Config);
constexpr size_t kConfigFirstRunSize = offsetof(Config, ExternalProtocols);  // blocks A to F

// The live record, zero-filled at start.
extern Config gConfig;

// Directory that holds KR.CFG; empty means the current directory.
bool ConfigExists();
// Loads KR.CFG into gConfig block by block; a short file leaves the rest as it was.
// Returns 0, or -1 when the file cannot be opened.
int ConfigLoad();
// Writes all seven blocks; a write error ends the program with exit code 1.
void ConfigSave();
// Writes only blocks A to F, as the first run does; same error rule.
void ConfigSaveFirstRun();

// Fills gConfig with the values a newly created record has (COM1, 2400 bps,
// the given colour scheme), starting from zeros.
void ConfigSetCreationDefaults(int colorScheme, int screenHeight);
// Writes the twelve colour fields of one of the four schemes.
void ApplyColorScheme(int scheme);

// Text fields: copies a text into a field of `size` bytes (cut to size - 1),
// and reads a field as a string (up to its terminator or its size).
#include <string>
void ConfigSetText(char* field, size_t size, const std::string& text);
std::string ConfigText(const char* field, size_t size);
#define CONFIG_SET_TEXT(field, text) ConfigSetText(field, sizeof(field), text)
#define CONFIG_TEXT(field) ConfigText(field, sizeof(field))

// Path of the configuration file as found in the current directory (any
// letter case), or "KR.CFG" when none exists.
const char* ConfigPath();
