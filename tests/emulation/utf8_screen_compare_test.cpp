// Real UTF-8 output of programs (a long directory listing, a manual page in
// its pager, an editor screen, a process viewer), decoded for the code page
// 437 display and run through the VT-102 emulation, against libvterm's
// screen for the same bytes, cell by cell.  Where the reference shows a
// character code page 437 has a glyph for, our cell must be that glyph; a
// character without one must show either its near glyph or the replacement,
// and which characters fall into those two classes is pinned per recording,
// so a table change that loses a glyph (or a cell that lands one column off)
// fails here.
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "platform/cp437.h"
#include "platform/utf8_line.h"
#include "emulation/emulation.h"
#include "support/recording_emu_host.h"
#include "support/screen_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr int kRows = 24;
constexpr int kColumns = 80;

struct Recording {
  const char* file;
  // Characters shown by a near glyph, each with the glyph they must get.
  std::map<uint32_t, uint8_t> near;
  // Characters shown by the replacement (wide ones too).
  std::set<uint32_t> noGlyph;
};

void PrintTo(const Recording& r, std::ostream* os) { *os << r.file; }

std::string FixturePath(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/fixtures/utf8/" + name;
}

std::string CodePointName(uint32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", cp);
  return buffer;
}

// A display byte as itself when it is ASCII, else in hex.
std::string CellName(uint8_t ch) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, ch < 0x80 ? "'%c'" : "0x%02X", ch);
  return buffer;
}

struct VTermDeleter {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

// The reference screen after all of `bytes`.
std::unique_ptr<VTerm, VTermDeleter> ReferenceScreen(const std::string& bytes) {
  std::unique_ptr<VTerm, VTermDeleter> vt(vterm_new(kRows, kColumns));
  vterm_set_utf8(vt.get(), 1);
  VTermScreen* screen = vterm_obtain_screen(vt.get());
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt.get(), bytes.data(), bytes.size());
  return vt;
}

// The VT-102 emulation on a fresh screen, in a directory of its own so the
// settings file it writes on ending stays out of the way; what it answers
// (the recordings ask for the cursor position) goes to a recording host.
class Utf8ScreenCompare : public ScreenTest, public ::testing::WithParamInterface<Recording> {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    cd_ = std::make_unique<ScopedChdir>(dir_.path());
    EmuSetHost(&host_);
    EmuSelect(3);
  }
  void TearDown() override {
    EmuSelect(0);
    EmuSetHost(nullptr);
    cd_.reset();
    ScreenTest::TearDown();
  }
  // Decodes in small pieces, as a line delivers it, so characters are split
  // across Decode calls, and feeds the cells to the VT-102 emulation.
  static void FeedDecoded(const std::string& bytes) {
    Utf8LineDecoder decoder;
    std::string cells;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at < bytes.size(); at += 5) decoder.Decode(p + at, std::min<size_t>(5, bytes.size() - at), &cells);
    decoder.Flush(&cells);
    for (char c : cells) EmuReceive(static_cast<uint8_t>(c), static_cast<uint8_t>(c));
  }

  RecordingEmuHost host_;
  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
};

TEST_P(Utf8ScreenCompare, MatchesReferenceScreen) {
  const Recording& rec = GetParam();
  std::ifstream in(FixturePath(rec.file), std::ios::binary);
  ASSERT_TRUE(in) << rec.file;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());

  FeedDecoded(bytes);
  auto vt = ReferenceScreen(bytes);
  VTermScreen* screen = vterm_obtain_screen(vt.get());

  int compared = 0, exact = 0, mismatches = 0;
  std::map<uint32_t, uint8_t> nearSeen;
  std::set<uint32_t> noGlyphSeen;
  std::ostringstream nearList, noGlyphList;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
      uint32_t cp = cell.chars[0];
      uint8_t ours = gVirtualScreen.cells[row * 160 + 2 * col];
      std::string where = std::to_string(row + 1) + "," + std::to_string(col + 1);
      ++compared;
      // The second cell of a wide character: the space after the replacement.
      bool secondHalf = cp == static_cast<uint32_t>(-1);
      if (secondHalf) cp = ' ';
      if (cp == 0) cp = ' ';  // never written
      uint8_t glyph = 0;
      bool hasGlyph = cp < 0x80 || (UnicodeToCp437(cp, &glyph) && glyph >= 0x20 && glyph != 0x7F);
      if (cp < 0x80) glyph = static_cast<uint8_t>(cp);
      if (hasGlyph) {
        if (ours == glyph) {
          ++exact;
        } else {
          ++mismatches;
          ADD_FAILURE() << rec.file << " at row,column " << where << ": reference " << CodePointName(cp) << " (0x"
                        << std::hex << +glyph << ")" << (secondHalf ? " second half of a wide character" : "")
                        << ", ours 0x" << +ours << std::dec;
        }
      } else if (ours == kUtf8Replacement) {
        noGlyphSeen.insert(cp);
        noGlyphList << " " << CodePointName(cp) << "@" << where << (cell.width == 2 ? "(wide)" : "");
      } else {
        // A near glyph; the same character must get the same glyph everywhere.
        auto [it, added] = nearSeen.emplace(cp, ours);
        EXPECT_EQ(+it->second, +ours) << CodePointName(cp) << " at " << where;
        nearList << " " << CodePointName(cp) << "->" << CellName(ours) << "@" << where;
      }
    }
  }

  // The cursor ends where the reference's does.
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt.get()), &cursor);
  EXPECT_EQ(VsWhereX(), cursor.col + 1);
  EXPECT_EQ(VsWhereY(), cursor.row + 1);

  std::cout << "[ " << rec.file << " ] cells " << compared << ", exact " << exact << ", mismatches " << mismatches
            << "\n  near:" << nearList.str() << "\n  no glyph:" << noGlyphList.str() << "\n";
  RecordProperty("cells", compared);
  RecordProperty("exact", exact);
  RecordProperty("near", nearList.str());
  RecordProperty("no_glyph", noGlyphList.str());

  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(nearSeen, rec.near);
  EXPECT_EQ(noGlyphSeen, rec.noGlyph);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, Utf8ScreenCompare,
    ::testing::Values(
        // File names with accents, a dash, the euro, a check mark, CJK.
        Recording{"ls_long.bin", {{0x2013, '-'}, {0x20AC, 'E'}, {0x2713, 0xFB}}, {0x6F22, 0x5B57}},
        // A hyphen where the formatter broke a word; bold and underlined runs.
        Recording{"man_ls.bin", {{0x2010, '-'}}, {}},
        // Accents, a box, shading, and the characters without a glyph; vim
        // also probes the terminal with a DCS and unknown CSI sequences.
        Recording{"vim_text.bin",
                  {{0x2013, '-'}, {0x20AC, 'E'}, {0x2713, 0xFB}, {0x2192, '>'}, {0x0151, 'o'}},
                  {0x266A, 0x6F22, 0x5B57}},
        // Monochrome process viewer: bars, reverse headings, a sort marker.
        Recording{"htop.bin", {{0x25BD, 'v'}}, {}}),
    [](const ::testing::TestParamInfo<Recording>& info) {
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      return name;
    });

}  // namespace
