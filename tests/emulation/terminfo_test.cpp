// Our terminal descriptions (data/krterm.terminfo) against the emulations
// they describe.  The descriptions are compiled with tic and expanded with
// tput, as the programs on the far side see them; then every capability must
// do on the emulation's screen what its name promises, none may show up as
// text (the ANSI emulation prints a sequence it does not act on), and every
// line-drawing pair must show the glyph it stands for.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emulation/vt102.h"
#include "support/emulation_fixture.h"
#include "support/temp_dir.h"

namespace {

const std::filesystem::path kData = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
const std::string kSource = (kData / "krterm.terminfo").string();
// The VT-102 settings the run command starts the local host with.
const std::string kLocalHostVt102 = (kData / "localhost_vt102.emu").string();

// Runs a shell command; returns its standard output and sets *status to its
// exit status.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

const std::string kFiveRows = "1\r\n2\r\n3\r\n4\r\n5";

struct CapCase {
  const char* name;
  std::vector<std::string> steps;
  std::vector<std::pair<int, std::string>> rows;  // row number, its text
  int column, row;                                // cursor afterwards
};

// Each emulation with the description it is given.
struct Described {
  int emulation;
  const char* term;
};
constexpr Described kVt102{3, "krterm-vt102"};
constexpr Described kAnsiFamily[] = {{1, "krterm-ansi"}, {2, "krterm-ansi"}, {4, "krterm-ansi"}};

class TerminfoTest : public EmulationTest {
 protected:
  static void SetUpTestSuite() {
    compiled_ = std::make_unique<TempDir>();
    int status;
    std::string errors = RunCommand("tic -x -o '" + compiled_->path() + "' '" + kSource + "' 2>&1", &status);
    compileStatus_ = status;
    compileErrors_ = errors;
  }
  static void TearDownTestSuite() { compiled_.reset(); }

  void SetUp() override {
    EmulationTest::SetUp();
    ASSERT_EQ(compileStatus_, 0) << compileErrors_;
    cd_ = std::make_unique<ScopedChdir>(work_.path());  // VT102.EMU stays in here
  }
  void TearDown() override {
    cd_.reset();
    EmulationTest::TearDown();
  }

  // A capability with its parameters ("cup 4 9"), expanded for a terminal
  // type; a missing capability fails the test.
  static std::string Cap(const char* term, const std::string& capability) {
    int status;
    std::string bytes =
        RunCommand("TERMINFO='" + compiled_->path() + "' tput -T " + term + " " + capability + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << term << " has no " << capability;
    return bytes;
  }
  // Input steps: "@name params" is a capability, anything else literal bytes.
  static std::string Expand(const char* term, const std::vector<std::string>& steps) {
    std::string bytes;
    for (const std::string& step : steps) bytes += step[0] == '@' ? Cap(term, step.substr(1)) : step;
    return bytes;
  }
  // The string capabilities of a description, by name, as infocmp lists them.
  static std::map<std::string, std::string> StringCaps(const char* term) {
    int status;
    std::string listing = RunCommand("TERMINFO='" + compiled_->path() + "' infocmp -1 -x " + term, &status);
    EXPECT_EQ(status, 0);
    std::map<std::string, std::string> caps;
    size_t at = 0;
    while ((at = listing.find("\n\t", at)) != std::string::npos) {
      at += 2;
      size_t end = listing.find(",\n", at);
      std::string entry = listing.substr(at, end - at);
      size_t eq = entry.find('=');
      if (eq != std::string::npos) caps[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return caps;
  }

  // Starts an emulation on a fresh screen; VT-102 with the settings the run
  // command gives the local host.
  static void Start(const Described& d) {
    VsInit(24);
    VsSetAutoWrap(1);
    WriteFileBytes("VT102.EMU", ReadFileBytes(kLocalHostVt102));
    Select(d.emulation);
  }
  static void Check(const Described& d, const CapCase& c) {
    SCOPED_TRACE(std::string(d.term) + " on emulation " + std::to_string(d.emulation) + ": " + c.name);
    Start(d);
    Feed(Expand(d.term, c.steps));
    for (const auto& [row, text] : c.rows) EXPECT_EQ(Row(row), text) << "row " << row;
    EXPECT_EQ(VsWhereX(), c.column);
    EXPECT_EQ(VsWhereY(), c.row);
    EmuSelect(0);
  }

  static inline std::unique_ptr<TempDir> compiled_;
  static inline int compileStatus_ = -1;
  static inline std::string compileErrors_;
  TempDir work_;
  std::unique_ptr<ScopedChdir> cd_;
};

// What every description promises.
const CapCase kShared[] = {
    {"CursorAddress", {"@cup 4 9", "X"}, {{5, "         X"}}, 11, 5},
    {"Home", {"ab\r\ncd", "@home", "X"}, {{1, "Xb"}}, 2, 1},
    {"Clear", {"ab\r\ncd", "@clear"}, {{1, ""}, {2, ""}}, 1, 1},
    {"LeftKeepsTheText", {"abcdef", "@cub1", "@cub 2", "X"}, {{1, "abcXef"}}, 5, 1},
    {"RightUpDown",
     {"@cup 9 9", "@cuf1", "@cuf 3", "@cuu1", "@cuu 2", "@cud1", "@cud 4", "X"},
     {{12, std::string(13, ' ') + "X"}},
     15,
     12},
    {"EraseToLineEnd", {"abcdef", "@cub 3", "@el"}, {{1, "abc"}}, 4, 1},
    {"EraseToLineStart", {"abcdef", "@cub 3", "@el1"}, {{1, "    ef"}}, 4, 1},
    {"EraseBelow", {"ab\r\ncd\r\nef", "@cup 1 1", "@ed"}, {{1, "ab"}, {2, "c"}, {3, ""}}, 2, 2},
    {"SaveAndRestoreCursor", {"@cup 2 2", "@sc", "@cup 9 9", "@rc", "X"}, {{3, "  X"}, {10, ""}}, 4, 3},
    {"Tab", {"@ht", "X"}, {{1, "        X"}}, 10, 1},
    {"IndexAtBottomScrolls", {"top", "@cup 23 0", "@ind", "X"}, {{1, ""}, {23, ""}, {24, "X"}}, 2, 24},
    {"AttributesWriteNothing",
     {"@sgr0", "@bold", "@rev", "@smso", "@rmso", "@smul", "@rmul", "@blink", "@setaf 1", "@setab 4", "@op", "X"},
     {{1, "X"}},
     2,
     1},
    // am and xenl: the 81st character wraps; a newline right after column 80
    // does not give an empty line.
    {"WrapsAtTheMargin", {std::string(80, 'a') + "b"}, {{2, "b"}}, 2, 2},
    {"NewlineAfterColumn80", {std::string(80, 'a') + "\r\nc"}, {{2, "c"}, {3, ""}}, 2, 2},
};

// What only the VT-102 description promises.
const CapCase kVt102Only[] = {
    {"DeleteAndInsertLines", {kFiveRows, "@cup 1 0", "@dl1", "@dl 1", "@il1"}, {{1, "1"}, {2, ""}, {3, "4"}}, 1, 2},
    {"InsertLines", {kFiveRows, "@cup 1 0", "@il 2"}, {{2, ""}, {3, ""}, {4, "2"}}, 1, 2},
    {"DeleteAndInsertChars", {"abcdef", "@cup 0 1", "@dch1", "@dch 2", "@ich1", "@ich 2"}, {{1, "a   ef"}}, 2, 1},
    {"InsertMode", {"abc", "@cup 0 0", "@smir", "XY", "@rmir", "Z"}, {{1, "XYZbc"}}, 4, 1},
    {"ScrollRegion", {kFiveRows, "@csr 1 2", "@cup 2 0", "@ind"}, {{1, "1"}, {2, "3"}, {3, ""}, {4, "4"}}, 1, 3},
    {"ReverseIndexAtTop", {kFiveRows, "@cup 0 0", "@ri"}, {{1, ""}, {2, "1"}, {6, "5"}}, 1, 1},
    {"ResetGivesTheWholeScreenBack", {kFiveRows, "@csr 1 2", "@rs2", "@cup 23 0", "@ind"}, {{1, "2"}, {4, "5"}}, 1,
     24},
    {"FullReset", {kFiveRows, "@csr 1 2", "@rs1", "@cup 23 0", "@ind"}, {{1, ""}, {5, ""}}, 1, 24},
    {"TabStopsSetAndCleared", {"@tbc", "@cup 0 4", "@hts", "@cup 0 0", "@ht", "X"}, {{1, "    X"}}, 6, 1},
    {"NextLine", {"ab", "@nel", "c"}, {{2, "c"}}, 2, 2},
};

TEST_F(TerminfoTest, CapabilitiesDoWhatTheySay) {
  for (const CapCase& c : kShared) {
    Check(kVt102, c);
    for (const Described& d : kAnsiFamily) Check(d, c);
  }
  for (const CapCase& c : kVt102Only) Check(kVt102, c);
}

// No string capability of a description is shown on the screen: the
// emulation acts on every one of them (keys, the line-drawing table and the
// formats of replies are not sent to the terminal).
TEST_F(TerminfoTest, NoCapabilityShowsAsText) {
  std::vector<Described> all{kVt102};
  all.insert(all.end(), std::begin(kAnsiFamily), std::end(kAnsiFamily));
  for (const Described& d : all) {
    std::map<std::string, std::string> caps = StringCaps(d.term);
    ASSERT_GT(caps.size(), 20u) << d.term;
    for (const auto& [name, value] : caps) {
      if (name[0] == 'k' || name == "acsc" || name == "u6" || name == "u8") continue;
      SCOPED_TRACE(std::string(d.term) + " on emulation " + std::to_string(d.emulation) + ": " + name);
      Start(d);
      Feed("\x1B[10;10H");
      // As many parameters as the capability takes.
      std::string call = name;
      for (char n = '1'; value.find(std::string("%p") + n) != std::string::npos; ++n) call += " 2";
      Feed(Cap(d.term, call));
      for (int row = 1; row <= 24; ++row) EXPECT_EQ(Row(row), "") << "row " << row;
      EmuSelect(0);
    }
  }
}

// The code page 437 glyph of each line-drawing character, by the letter that
// names it in a description's table.
const std::map<char, uint8_t> kGlyphOf = {
    {'`', 0x04}, {'a', 0xB1}, {'f', 0xF8}, {'g', 0xF1}, {'h', 0xB0}, {'j', 0xD9}, {'k', 0xBF}, {'l', 0xDA},
    {'m', 0xC0}, {'n', 0xC5}, {'o', 0xC4}, {'p', 0xC4}, {'q', 0xC4}, {'r', 0xC4}, {'s', 0xC4}, {'t', 0xC3},
    {'u', 0xB4}, {'v', 0xC1}, {'w', 0xC2}, {'x', 0xB3}, {'y', 0xF3}, {'z', 0xF2}, {'{', 0xE3}, {'}', 0x9C},
    {'~', 0xFA}, {'0', 0xDB}, {'+', 0x10}, {',', 0x11}, {'-', 0x18}, {'.', 0x19},
};

TEST_F(TerminfoTest, LineDrawingShowsItsGlyphs) {
  std::vector<Described> all{kVt102};
  all.insert(all.end(), std::begin(kAnsiFamily), std::end(kAnsiFamily));
  for (const Described& d : all) {
    std::map<std::string, std::string> caps = StringCaps(d.term);
    std::string table = Cap(d.term, "acsc");
    std::string on = caps.count("smacs") ? Cap(d.term, "smacs") : "";
    std::string off = caps.count("rmacs") ? Cap(d.term, "rmacs") : "";
    ASSERT_GE(table.size(), 22u) << d.term;
    for (size_t i = 0; i + 1 < table.size(); i += 2) {
      SCOPED_TRACE(std::string(d.term) + " on emulation " + std::to_string(d.emulation) + ": " + table[i]);
      auto glyph = kGlyphOf.find(table[i]);
      ASSERT_NE(glyph, kGlyphOf.end()) << "no code page 437 glyph for this line-drawing character";
      Start(d);
      Feed(on + table[i + 1] + off + "z");
      EXPECT_EQ(Row(1), std::string(1, static_cast<char>(glyph->second)) + "z");
      EmuSelect(0);
    }
  }
}

// The VT-102 settings the local host starts with are the standard ones with
// the wrap that the description promises.
TEST_F(TerminfoTest, LocalHostVt102SettingsAreTheStandardOnesWithWrap) {
  Vt102Settings expected;
  Vt102SetDefaults(&expected);
  expected.scrollEndOfLine = 1;
  EXPECT_EQ(ReadFileBytes(kLocalHostVt102), Vt102SettingsText(expected));
}

// The cursor report request is answered in the format the description gives.
TEST_F(TerminfoTest, CursorReportMatchesItsFormat) {
  Start(kVt102);
  Feed(Cap(kVt102.term, "cup 4 9"));
  Feed(Cap(kVt102.term, "u7"));
  EXPECT_EQ(host.ReplyText(), Cap(kVt102.term, "u6 4 9"));
}

}  // namespace
