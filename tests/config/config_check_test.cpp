// A damaged KR.CFG: impossible values are replaced by their first-run values
// and named; the user's file stays as it is, a copy is kept once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <random>

#include "config/config.h"
#include "config/config_check.h"
#include "config/config_fields.h"
#include "core/startup.h"
#include "support/temp_dir.h"

namespace {

// One damage case: field is the single name ConfigRepair must report, damage writes an impossible
// value into the record, and repaired checks that the first-run value took its place.
struct DamageCase {
  const char* field;
  std::function<void(Config&)> damage;
  std::function<bool(const Config&)> repaired;
};

// Lets gtest name a failing case by its field instead of printing the raw bytes of the two
// function objects.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.field; }

class ConfigRepairCase : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ConfigRepairCase, ReplacesTheFieldAndNamesIt) {
  // A valid record first, so the damage lambda leaves exactly one bad field and the returned list
  // must hold that one name.
  ConfigSetCreationDefaults(0, 25);
  gConfig.Line.Speed = 115200;  // a good value that is not the default stays
  GetParam().damage(gConfig);
  // The argument is the value Editor gets back when it is repaired, as the Editor case below
  // expects "vi".
  std::vector<std::string> names = ConfigRepair("vi");
  // ASSERT stops the case when the list is wrong, before the value checks could report a second,
  // misleading failure.
  ASSERT_EQ(names, std::vector<std::string>{GetParam().field});
  EXPECT_TRUE(GetParam().repaired(gConfig));
  // The Speed case overwrites Speed itself; every other case also proves that repair leaves a
  // good, non-default value alone.
  if (std::string(GetParam().field) != "Speed") {
    EXPECT_EQ(+gConfig.Line.Speed, 115200);
  }
}

// Port appears twice, once below and once above its range, so the name generator appends the index
// to keep test names unique. The string cases fill the whole field with no terminating zero, which
// repair must empty or reset.
INSTANTIATE_TEST_SUITE_P(
    Fields, ConfigRepairCase,
    ::testing::Values(
        DamageCase{"Port", [](Config& c) { c.Line.Port = 0; }, [](const Config& c) { return c.Line.Port == 1; }},
        DamageCase{"Port", [](Config& c) { c.Line.Port = 10; }, [](const Config& c) { return c.Line.Port == 1; }},
        DamageCase{"Emulation", [](Config& c) { c.Options.Emulation = 5; },
                   [](const Config& c) { return c.Options.Emulation == 1; }},
        DamageCase{"StatusLineFg", [](Config& c) { c.Colors.StatusLineFg = -3; },
                   [](const Config& c) { return c.Colors.StatusLineFg == 0; }},
        DamageCase{"MenuBg", [](Config& c) { c.Colors.MenuBg = 16; },
                   [](const Config& c) { return c.Colors.MenuBg == 7; }},
        DamageCase{"ScreenRows", [](Config& c) { c.Display.ScreenRows = 24; },
                   [](const Config& c) { return c.Display.ScreenRows == 25; }},
        DamageCase{"Speed", [](Config& c) { c.Line.Speed = -9600; },
                   [](const Config& c) { return c.Line.Speed == 2400; }},
        DamageCase{"Parity", [](Config& c) { c.Line.Parity = 3; }, [](const Config& c) { return c.Line.Parity == 0; }},
        DamageCase{"StatusLine", [](Config& c) { c.Display.StatusLine = 2; },
                   [](const Config& c) { return c.Display.StatusLine == 1; }},
        DamageCase{"PipeName", [](Config& c) { std::memset(c.Line.PipeName, 'x', sizeof c.Line.PipeName); },
                   [](const Config& c) { return c.Line.PipeName[0] == '\0'; }},
        DamageCase{"Editor", [](Config& c) { std::memset(c.Options.Editor, 'e', sizeof c.Options.Editor); },
                   [](const Config& c) { return std::strcmp(c.Options.Editor, "vi") == 0; }},
        DamageCase{"ExternalProtocols",
                   [](Config& c) { std::memset(c.ExternalProtocols[7].AutoReceive, 'z', 61); },
                   [](const Config& c) { return c.ExternalProtocols[7].AutoReceive[0] == '\0'; }}),
    [](const auto& info) { return std::string(info.param.field) + std::to_string(info.index); });

// Scheme 3, Port 9, Emulation 3 and 50 rows are all accepted values: repair reports nothing, and
// memcmp over the whole record shows that not a single byte changed.
TEST(ConfigRepair, GoodRecordIsLeftAlone) {
  ConfigSetCreationDefaults(3, 25);
  gConfig.Line.Port = 9;
  gConfig.Options.Emulation = 3;
  gConfig.Display.ScreenRows = 50;
  Config before = gConfig;
  EXPECT_TRUE(ConfigRepair("vi").empty());
  EXPECT_EQ(std::memcmp(&before, &gConfig, sizeof gConfig), 0);
}

// Random bytes over the start of the file: afterwards every checked field
// holds a value it can have, and a second check finds nothing.
TEST(ConfigRepair, RandomBytesBecomeUsable) {
  // A fixed seed gives the same bytes on every run, so a failing round can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    ConfigSetCreationDefaults(0, 25);
    auto* bytes = reinterpret_cast<uint8_t*>(&gConfig);
    // Round r overwrites the first 100 + 400·r bytes: 100 in round 0, 7700 in round 19, always
    // inside the 9354-byte record.
    for (int i = 0; i < 100 + round * 400; ++i) bytes[i] = static_cast<uint8_t>(random());
    EXPECT_FALSE(ConfigRepair("vi").empty());
    // The second call checks the first call's replacements against the same rules: a repaired
    // record must pass with nothing left to name.
    EXPECT_TRUE(ConfigRepair("vi").empty());
    // Copied into int so the range checks compare plain numbers whatever the fields' own types.
    int port = gConfig.Line.Port, statusBg = gConfig.Colors.StatusLineBg;
    EXPECT_GE(port, 1);
    EXPECT_LE(port, 9);
    EXPECT_LE(statusBg, 15);
  }
}

// Three names join as "A, B and C."; with twelve names the text lists some and ends "and 4 more.",
// and an empty result gives no message at all.
TEST(ConfigRepair, MessageNamesTheFieldsOnce) {
  StartupConfigResult r;
  r.repaired = {"Port", "Emulation", "StatusLineFg"};
  r.keptCopy = true;
  std::string text = StartupRepairMessage(r);
  EXPECT_NE(text.find("Port, Emulation and StatusLineFg."), std::string::npos) << text;
  EXPECT_NE(text.find("KR.CFG.bad"), std::string::npos);
  r.repaired.assign(12, "X");
  EXPECT_NE(StartupRepairMessage(r).find("and 4 more."), std::string::npos);
  EXPECT_EQ(StartupRepairMessage(StartupConfigResult{}), "");
}

// The start-up load of a damaged file: the record is repaired, the file is
// not touched, and the first damaged file met is kept as KR.CFG.bad.
TEST(StartupConfig, DamagedFileIsKeptAndNotOverwritten) {
  TempDir dir;
  // KR.CFG and KR.CFG.bad are looked for in the current directory, here an empty temporary one.
  ScopedChdir cd(dir.path());
  ConfigSetCreationDefaults(0, 25);
  gConfig.Line.Port = 0;
  gConfig.Colors.TerminalFg = 99;
  ConfigSave();
  // The damaged bytes as saved, kept to show later that neither the file nor its copy was changed.
  std::string damaged = ReadFileBytes(dir.File("KR.CFG"));

  StartupConfigResult r = StartupLoadConfig();
  EXPECT_FALSE(r.created);
  // Names come in the order their fields sit in the record: TerminalFg at offset 11 before Port at
  // 191.
  EXPECT_EQ(r.repaired, (std::vector<std::string>{"TerminalFg", "Port"}));
  EXPECT_TRUE(r.keptCopy);
  EXPECT_EQ(+gConfig.Line.Port, 1);
  EXPECT_EQ(ReadFileBytes(dir.File("KR.CFG")), damaged);
  EXPECT_EQ(ReadFileBytes(dir.File("KR.CFG.bad")), damaged);

  // A later damaged file leaves the first copy as it was.
  WriteFileBytes(dir.File("KR.CFG"), std::string(100, '\xff'));
  // 100 bytes of 0xFF make a new damaged file; a KR.CFG.bad already exists, so no copy is kept
  // this time.
  r = StartupLoadConfig();
  EXPECT_FALSE(r.keptCopy);
  EXPECT_EQ(ReadFileBytes(dir.File("KR.CFG.bad")), damaged);
}

// A read-only KR.CFG is read and used, not replaced by the built-in values.
TEST(StartupConfig, ReadOnlyFileIsUsed) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  ConfigSetCreationDefaults(0, 25);
  gConfig.Line.Port = 9;
  gConfig.Line.Speed = 57600;
  ConfigSave();
  ASSERT_EQ(chmod(dir.File("KR.CFG").c_str(), 0444), 0);
  // Zeroing memory first means Port 9 and Speed 57600 can only have come from the read-only file.
  std::memset(&gConfig, 0, sizeof gConfig);
  StartupConfigResult r = StartupLoadConfig();
  EXPECT_TRUE(r.repaired.empty());
  EXPECT_EQ(+gConfig.Line.Port, 9);
  EXPECT_EQ(+gConfig.Line.Speed, 57600);
  chmod(dir.File("KR.CFG").c_str(), 0644);
}

}  // namespace
