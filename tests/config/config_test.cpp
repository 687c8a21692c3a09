// The configuration record's layout, creation values and the load/save rules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "config/config.h"
#include "config/config_fields.h"
#include "platform/keyboard.h"
#include "support/temp_dir.h"

namespace {

// A field's name as ConfigFieldFind looks it up, with the byte offset and size the file format
// fixes for it.
struct FieldOffset {
  const char* name;
  size_t offset;
  size_t size;
};

// Shows the field name, not the struct bytes, when a layout case fails.
void PrintTo(const FieldOffset& f, std::ostream* os) { *os << f.name; }

// Offsets and sizes as the file format fixes them.
const FieldOffset kExpected[] = {
    {"ScreenHeight", 7, 1},        {"TerminalFg", 11, 2},         {"TerminalBg", 13, 2},
    {"MessageFg", 15, 2},          {"MenuFg", 17, 2},             {"MenuBg", 19, 2},
    {"MenuSecondaryFg", 21, 2},    {"MenuBorderFg", 23, 2},       {"MenuBorderBg", 25, 2},
    {"MenuHighlightFg", 27, 2},    {"MenuHighlightBg", 29, 2},    {"StatusLineFg", 45, 2},
    {"StatusLineBg", 47, 2},       {"StatusLineRow", 177, 2},     {"StatusClock", 179, 2},
    {"StatusOnlineTimer", 181, 2}, {"StatusPort", 183, 2},        {"ScreenRows", 185, 2},
    {"Vga50", 187, 2},             {"StatusLine", 189, 2},        {"Port", 191, 2},
    {"NetworkType", 193, 2},       {"Speed", 195, 4},             {"LockedPort", 199, 2},
    {"DataBits", 201, 2},          {"Parity", 203, 2},            {"StopBits", 205, 2},
    {"PortAddress", 207, 16},      {"PortIrq", 223, 16},          {"RtsCts", 239, 2},
    {"PipeName", 241, 128},        {"Editor", 369, 61},           {"PhoneFile", 430, 61},
    {"UploadDir", 491, 61},        {"DownloadDir", 552, 61},      {"ScriptPath", 613, 61},
    {"MacroFile", 674, 61},        {"XlateFile", 735, 61},        {"Emulation", 796, 2},
    {"Log", 798, 2},               {"LogFile", 800, 61},          {"CaptureFile", 861, 61},
    {"ScrollBackFile", 922, 61},   {"PhoneSaveFile", 983, 61},    {"DumpFile", 1044, 61},
    {"Echo", 1105, 2},             {"LineFeeds", 1107, 2},        {"XonXoff", 1109, 2},
    {"BiosVideo", 1111, 2},        {"ScrollBack", 1113, 2},       {"ConnectTimeout", 1115, 2},
    {"RedialWait", 1117, 2},       {"Doorway", 1121, 2},          {"DefaultProtocol", 1123, 2},
    {"NormalCursor", 1125, 2},     {"BsIsDel", 1127, 2},          {"QuotePrefix", 1131, 11},
    {"IgnoreCarrier", 1142, 2},    {"DialerOnStartup", 1146, 2},  {"Music", 1148, 2},
    {"ConnectPopup", 1150, 2},     {"DialPacing", 1152, 2},       {"QuotePacing", 1154, 2},
    {"MacroPacing", 1156, 2},      {"AutoDownload", 1158, 2},     {"Crc32", 1160, 2},
    {"RenameIfFat", 1162, 2},      {"RenameDuplicates", 1164, 2}, {"RenameFormat", 1166, 26},
    {"ResumeUploads", 1192, 2},    {"ResumeDownloads", 1194, 2},  {"AsciiCharPacing", 1196, 2},
    {"AsciiLinePacing", 1198, 2},  {"AsciiStripLf", 1200, 2},     {"AsciiStripCr", 1202, 2},
    {"AsciiCrToCrLf", 1204, 2},    {"AsciiLfToCrLf", 1206, 2},    {"AsciiExpandBlankLines", 1208, 2},
    {"ModemInit", 1652, 61},       {"DialPrefix", 1713, 61},      {"DialSuffix", 1774, 61},
    {"HangupCommand", 1835, 61},   {"ConnectMessage", 1896, 61},  {"NoConnect1", 1957, 61},
    {"NoConnect2", 2018, 61},      {"NoConnect3", 2079, 61},      {"NoConnect4", 2140, 61},
    {"ModemError", 2201, 61},
};

class ConfigFieldOffset : public ::testing::TestWithParam<FieldOffset> {};

TEST_P(ConfigFieldOffset, SitsAtItsFileOffset) {
  const FieldOffset& e = GetParam();
  // ASSERT ends the case on an unknown name, so f is never dereferenced as null.
  const ConfigField* f = ConfigFieldFind(e.name);
  ASSERT_NE(f, nullptr) << e.name;
  EXPECT_EQ(f->offset, e.offset) << e.name;
  EXPECT_EQ(f->size, e.size) << e.name;
}

// Field names are unique and valid test name characters, so each serves as its case name.
INSTANTIATE_TEST_SUITE_P(Layout, ConfigFieldOffset, ::testing::ValuesIn(kExpected),
                         [](const auto& info) { return std::string(info.param.name); });

// 20 protocol entries of 329 bytes make 6580; 2774 + 6580 = 9354, so nothing follows the entries.
TEST(ConfigLayout, ProtocolEntriesAndTotal) {
  EXPECT_EQ(sizeof(Config), 9354u);
  EXPECT_EQ(offsetof(Config, ExternalProtocols), 2774u);
  EXPECT_EQ(offsetof(ProtocolEntry, Hotkey), 21u);
  EXPECT_EQ(offsetof(ProtocolEntry, PromptFilename), 22u);
  EXPECT_EQ(offsetof(ProtocolEntry, AutoReceive), 24u);
  EXPECT_EQ(offsetof(ProtocolEntry, ReceiveCommand1), 85u);
  EXPECT_EQ(offsetof(ProtocolEntry, SendCommand2), 268u);
  // Entry 19 ends exactly at the end of the record.
  EXPECT_EQ(offsetof(Config, ExternalProtocols) + 329u * 20u, sizeof(Config));
}

TEST(ConfigCreation, StandardSettings) {
  ConfigSetCreationDefaults(0, 25);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&gConfig);
  // Reads two bytes low first, independent of the struct's member types: Port 1 at offset 191 is
  // raw[191] = 1, raw[192] = 0.
  auto i16 = [&](size_t off) { return static_cast<int>(raw[off] | (raw[off + 1] << 8)); };
  EXPECT_EQ(i16(191), 1);                                   // COM1
  // Speed takes four bytes at 195; only its low two are checked, enough for 2400.
  EXPECT_EQ(raw[195] | (raw[196] << 8), 2400);              // Speed
  EXPECT_EQ(i16(177), 25);                                  // StatusLineRow
  EXPECT_EQ(i16(29), 3);                                    // Cool Cyan highlight background
  EXPECT_EQ(i16(47), 3);                                    // status line background
  EXPECT_EQ(i16(207), 0x3F8);                               // PortAddress[0]
  EXPECT_EQ(i16(225), 3);                                   // PortIrq[1]
  EXPECT_EQ(i16(796), 1);                                   // ANSI
  EXPECT_EQ(i16(1144), 1);                                  // reserved, 1 at creation
  EXPECT_EQ(i16(1194), 2);                                  // ResumeDownloads Ask
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 1166), "%f.%1e%n");
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 1835), "^~^~+++^~^~^~ATH0^M");
  // Entry 0 begins at 2774, and PromptFilename sits 22 bytes into each entry.
  EXPECT_EQ(i16(2774 + 22), 1);                             // PromptFilename of entry 0
}

TEST(ConfigFile, SaveWritesTheRecordAndLoadReadsItBack) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  ConfigSetCreationDefaults(2, 25);
  gConfig.Options.Echo = 1;
  gConfig.Options.Doorway = 1;
  std::strcpy(gConfig.ExternalProtocols[19].Name, "Last");
  ConfigSave();
  std::string bytes = ReadFileBytes(dir.File("KR.CFG"));
  // The saved file is exactly one record, byte for byte equal to memory.
  ASSERT_EQ(bytes.size(), 9354u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), &gConfig, bytes.size()));

  // Zeroing memory before the load proves every checked value was read from the file.
  std::memset(&gConfig, 0, sizeof gConfig);
  ASSERT_EQ(ConfigLoad(), 0);
  EXPECT_EQ(+gConfig.Options.Echo, 1);
  EXPECT_EQ(+gConfig.Options.Doorway, 1);
  EXPECT_EQ(+gConfig.Colors.MenuFg, 1);  // Big Blue
  EXPECT_STREQ(gConfig.ExternalProtocols[19].Name, "Last");
}

// A configuration that cannot be written ends the program at once with exit
// code 1, also while other threads wait on their events (ending through the
// static destructors instead hung the process on those events).
TEST(ConfigFileDeathTest, SaveFailureExitsWithOneWhileThreadsWait) {
  // The threadsafe style runs the statement in a freshly started process rather than a fork of one
  // that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The working directory is created, entered and removed, so KR.CFG cannot be written in it.
  // Setup failure exits with 9, and a save that returns exits with 0, so only the save's own exit
  // can give code 1 with the message.
  EXPECT_EXIT(
      {
        TempDir dir;
        std::string gone = dir.File("gone");
        mkdir(gone.c_str(), 0700);
        if (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0) _exit(9);
        std::thread waiter([] { KeyboardWaitAvailable(-1); });
        waiter.detach();
        usleep(100 * 1000);
        ConfigSave();
        _exit(0);
      },
      ::testing::ExitedWithCode(1), "cannot write KR.CFG");
}

TEST(ConfigFile, ShortFileKeepsWhatItDoesNotReach) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  ConfigSetCreationDefaults(0, 25);
  gConfig.Line.Speed = 57600;
  ConfigSaveFirstRun();
  // The first-run save writes only the 2774 bytes that come before the protocol entries.
  EXPECT_EQ(ReadFileBytes(dir.File("KR.CFG")).size(), 2774u);

  // Block G in memory survives a load of the first-run file.
  ConfigSetCreationDefaults(0, 25);
  gConfig.Line.Speed = 1200;
  std::strcpy(gConfig.ExternalProtocols[3].Name, "InMemory");
  // A load of a 2774-byte file fills only those bytes; the protocol entry set in memory keeps its
  // name.
  ASSERT_EQ(ConfigLoad(), 0);
  EXPECT_EQ(+gConfig.Line.Speed, 57600);
  EXPECT_STREQ(gConfig.ExternalProtocols[3].Name, "InMemory");

  // A file cut in the middle of a block fills that block as far as it goes.
  std::string bytes = ReadFileBytes(dir.File("KR.CFG"));
  // 197 bytes end two bytes into Speed, which spans 195 to 198.
  WriteFileBytes(dir.File("KR.CFG"), bytes.substr(0, 197));  // ends inside Speed
  gConfig.Line.Speed = 0x11223344;
  ASSERT_EQ(ConfigLoad(), 0);
  // Bytes 195 and 196 come from the file (57600 is 0xE100), bytes 197 and 198 keep 0x1122 from
  // memory: 0x1122E100.
  EXPECT_EQ(static_cast<uint32_t>(+gConfig.Line.Speed), (0x11220000u | (57600u & 0xFFFFu)));

  // The next save writes the whole record.
  ConfigSave();
  // Saving after the short load writes all 9354 bytes again.
  EXPECT_EQ(ReadFileBytes(dir.File("KR.CFG")).size(), 9354u);
}

TEST(ConfigFile, FoundWithoutRegardToCase) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  // The empty directory has no file yet; then a lowercase kr.cfg is found and its Port 4 is loaded
  // over the 1 in memory.
  EXPECT_FALSE(ConfigExists());
  ConfigSetCreationDefaults(0, 25);
  gConfig.Line.Port = 4;
  std::string bytes(reinterpret_cast<const char*>(&gConfig), sizeof gConfig);
  WriteFileBytes(dir.File("kr.cfg"), bytes);
  EXPECT_TRUE(ConfigExists());
  gConfig.Line.Port = 1;
  ASSERT_EQ(ConfigLoad(), 0);
  EXPECT_EQ(+gConfig.Line.Port, 4);
}

TEST(ConfigFields, SetAndGetByName) {
  ConfigSetCreationDefaults(0, 25);
  // Lowercase "port" finds the Port field, so lookup by name ignores case.
  const ConfigField* port = ConfigFieldFind("port");
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(ConfigFieldSet(*port, "9"));
  EXPECT_EQ(+gConfig.Line.Port, 9);
  const ConfigField* pipe = ConfigFieldFind("PipeName");
  EXPECT_TRUE(ConfigFieldSet(*pipe, "/run/user/1000/krterm/line.sock"));
  EXPECT_STREQ(gConfig.Line.PipeName, "/run/user/1000/krterm/line.sock");
  // 70000 cannot be stored in the two-byte Port field and the set is refused.
  EXPECT_FALSE(ConfigFieldSet(*port, "70000"));
  // QuotePrefix has 11 bytes, room for 10 characters and the terminating zero.
  EXPECT_FALSE(ConfigFieldSet(*ConfigFieldFind("QuotePrefix"), "12345678901"));  // 11 characters
  // PortIrq's 16 bytes hold eight two-byte values, returned joined by commas.
  EXPECT_EQ(ConfigFieldGet(*ConfigFieldFind("PortIrq")), "4,3,4,3,4,4,4,4");
}

}  // namespace
