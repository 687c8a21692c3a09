// The key-set table: sample rows of every set, the keys every set shares, and
// the keys a set leaves unbound.
#include <gtest/gtest.h>

#include <string>

#include "keys/key_sets.h"

namespace {

// One table row: key code, set index and expected text, where "" means the key is unbound in that
// set.
struct BindingCase {
  uint16_t code;
  int set;
  const char* text;
};

class KeySetBindingTest : public ::testing::TestWithParam<BindingCase> {};

TEST_P(KeySetBindingTest, GivesTheTabledText) {
  const BindingCase& c = GetParam();
  // Compared as std::string, so an empty expected text requires an empty binding string, not a
  // null one.
  EXPECT_EQ(std::string(KeySetBinding(c.code, c.set)), c.text) << std::hex << c.code << " set " << c.set;
}

// Rows are grouped by set index 0 to 4 in the order KeySetName gives, each group with at least one
// unbound code. The last three rows show that set numbers 5 and -1 also give "".
INSTANTIATE_TEST_SUITE_P(
    Rows, KeySetBindingTest,
    ::testing::Values(
        // Kestrune
        BindingCase{0x1200, 0, "{CONFIGEMU}"}, BindingCase{0x1F00, 0, "{DOS}"}, BindingCase{0x7700, 0, "{HELPSCREEN}"},
        BindingCase{0x8100, 0, "{BSISDEL}"}, BindingCase{0x9800, 0, "{SCROLL-BACK}"}, BindingCase{0x1000, 0, ""},
        // Procomm+
        BindingCase{0x1300, 1, "{CAPTURE}"}, BindingCase{0x6800, 1, "{LOG}"}, BindingCase{0x7100, 1, "{LEARN SCRIPT}"},
        BindingCase{0x2C00, 1, "{HELPSCREEN}"}, BindingCase{0x7700, 1, ""}, BindingCase{0x6900, 1, ""},
        // Qmodem
        BindingCase{0x3B00, 2, "{HELPSCREEN}"}, BindingCase{0x7900, 2, "{CGA25}"}, BindingCase{0x8200, 2, "{STATUS}"},
        BindingCase{0x7500, 2, "{SEND BREAK}"}, BindingCase{0x1F00, 2, ""},
        // Telix
        BindingCase{0x0300, 3, "{PRINTER}"}, BindingCase{0x1000, 3, "{DIALER}"}, BindingCase{0x8300, 3, "{DOORWAY}"},
        BindingCase{0x3000, 3, "{SCROLL-BACK}"}, BindingCase{0x3200, 3, ""}, BindingCase{0x3B00, 3, ""},
        // Boyan
        BindingCase{0x3600, 4, "{HELPSCREEN}"}, BindingCase{0x7200, 4, "{PRINTER}"}, BindingCase{0x2E00, 4, "{CONFIG}"},
        BindingCase{0x8000, 4, "{BSISDEL}"}, BindingCase{0x7800, 4, ""},
        // Procomm+ binds the file viewer to both Alt+A and Alt+V; Telix leaves Alt+V free.
        BindingCase{0x1E00, 1, "{VIEW FILE}"}, BindingCase{0x2F00, 1, "{VIEW FILE}"}, BindingCase{0x2F00, 3, ""},
        // Codes no set binds, and set numbers out of range.
        BindingCase{0x1C0D, 0, ""}, BindingCase{0x2000, 5, ""}, BindingCase{0x2000, -1, ""}));

// Codes bound to the same text in all sets, whether commands in braces or byte sequences sent as
// they are.
TEST(KeySets, SharedKeysAreBoundAlikeInEverySet) {
  const struct {
    uint16_t code;
    const char* text;
  } shared[] = {
      {0x4900, "{SEND FILES}"}, {0x5100, "{RECEIVE FILES}"}, {0x2000, "{DIALER}"}, {0x2300, "{HANG-UP}"},
      {0x1900, "{PORTCONFIG}"}, {0x2D00, "{EXIT}"},          {0x4700, "\x1B[H"},    {0x4800, "\x1B[A"},
      {0x4B00, "\x1B[D"},       {0x4D00, "\x1B[C"},          {0x4F00, "\x1B[K"},    {0x5000, "\x1B[B"},
      {0x5300, "\x7F"},
  };
  for (int set = 0; set < kKeySetCount; ++set)
    for (const auto& s : shared) EXPECT_EQ(std::string(KeySetBinding(s.code, set)), s.text) << std::hex << s.code;
  // 0x2F00 is the one shared key with an exception: it gives {VIEW FILE} in every set except the
  // one named by kKeySetTelix.
  for (int set = 0; set < kKeySetCount; ++set)
    EXPECT_EQ(std::string(KeySetBinding(0x2F00, set)), set == kKeySetTelix ? "" : "{VIEW FILE}");
}

// The index is both the menu position and the set argument that KeySetBinding takes.
TEST(KeySets, NamesInMenuOrder) {
  EXPECT_STREQ(KeySetName(0), "Kestrune");
  EXPECT_STREQ(KeySetName(1), "Procomm+");
  EXPECT_STREQ(KeySetName(2), "Qmodem");
  EXPECT_STREQ(KeySetName(3), "Telix");
  EXPECT_STREQ(KeySetName(4), "Boyan");
}

}  // namespace
