// EmuReceiveBlock against EmuReceive: for each emulation and a set of
// streams, feeding the bytes one at a time and feeding them in blocks of many
// sizes leave the same cells, cursor, attribute, line builder, scroll-back,
// display and requests to the host.  The block path writes runs of text in
// one go, so the streams put runs against everything that can cut them:
// wrapping, scrolling, sequences, control bytes, character sets, insert
// mode, translated bytes that move the cursor.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emulation/vt102.h"
#include "support/emulation_fixture.h"

namespace {

using namespace std::string_literals;

// Everything the received bytes can change, taken after a run.
struct Outcome {
  std::vector<uint8_t> cells;
  int32_t column, row;
  uint8_t attribute;
  std::string lineText;
  int lineColumn, lineLength, lineLastEmpty;
  std::vector<std::string> scrollback;
  std::vector<std::string> display;
  std::vector<RecordingEmuHost::Sent> replies, keys;
  std::vector<int> bells;
};

// A stream of text runs of every length around the row width, cut by
// colours, moves, erases, line ends and scrolls, like a busy remote screen.
std::string MixedStream() {
  uint32_t state = 12345;
  auto below = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  std::string s;
  while (s.size() < 3000) {
    switch (below(8)) {
      case 0:
        s += "\x1b[" + std::to_string(below(2)) + ";3" + std::to_string(below(8)) + "m";
        break;
      case 1:
        s += "\x1b[" + std::to_string(1 + below(24)) + ";" + std::to_string(1 + below(80)) + "H";
        break;
      case 2:
        s += below(2) ? "\x1b[K" : "\r\n";
        break;
      default:
        for (uint32_t n = 1 + below(120); n > 0; --n) s += static_cast<char>(' ' + below(95));
        break;
    }
  }
  return s;
}

std::string Repeat(const std::string& text, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += text;
  return s;
}

struct Stream {
  const char* name;
  std::string bytes;
};

const std::vector<Stream>& Streams() {
  static const std::vector<Stream> streams = {
      {"mixed", MixedStream()},
      // Lines longer than the row wrap and scroll, with and without wrap.
      {"long lines", Repeat(std::string(130, 'w') + "\r\n", 30)},
      {"no wrap", "\x1b[?7l" + Repeat(std::string(100, 'n') + "\r\n", 3) + "\x1b[?7h" + std::string(100, 'y')},
      // Control bytes and glyph bytes below 32 and above 127 inside text.
      {"controls", Repeat("ab\x01\x02""c\bd\te\x07\x00""f\x0c""g\x7f\xb3\xc4h\x0b\x0ei\x0fj\x05k\x1f\r\nl"s, 12)},
      // Sequences cut by control bytes, an ESC inside a sequence, an
      // over-long sequence and one that is not acted on, the cursor report.
      {"sequences", Repeat("t1\x1b[3\r\x1b[12;4Hx\x1b[1;1\x1b[5Cy\x1b[" + std::string(40, '1') + "m z\x1b[6n\x1b[s"
                           "q\x1b[u\x1b[2Jr\x1b(0lqk\x1b(B\x1b[4hins\x1b[4l\x1b""7w\x1b""8",
                           8)},
      // VT-102: line drawing through G1 and SO, insert mode, VT52 mode,
      // origin mode in a region.
      {"vt102 modes", Repeat("\x1b)0\x0eqqq\x0f""abc\x1b[4hxyz\x1b[4l\x1b[5;10r\x1b[?6hregion\r\n\r\n\r\n\r\n"
                             "\x1b[?6l\x1b[r\x1b[?2lvt52\x1b""Y%&at\x1b""Fgr\x1b""G\x1b<back",
                             6)},
      // Avatar: attribute, repeat, pattern repeat, moves and fills between text.
      {"avatar commands", Repeat("av\x16\x01\x1e""col\x19x\x0brep\x16\x19\x03""ab\x03pat\x16\x08\x05\x07pos"
                                 "\x16\x07\x16\x0d\x1f*\x02\x05""fill\x16\x03up",
                                 10)},
  };
  return streams;
}

// How a run passes the raw bytes to the emulation.
enum class Shown { kSame, kTranslated };

// A translate table that turns some text bytes into bytes that move the
// cursor or vanish, and lower case into upper case.
uint8_t Translate(uint8_t raw) {
  switch (raw) {
    case '~':
      return 10;
    case '`':
      return 8;
    case '|':
      return 13;
    case '^':
      return 0;
    default:
      return static_cast<uint8_t>(std::toupper(raw));
  }
}

class ReceiveBlockTest : public EmulationTest {
 protected:
  void SetUp() override {
    EmulationTest::SetUp();
    cd_ = std::make_unique<ScopedChdir>(dir_.path());  // VT102.EMU stays absent
  }
  void TearDown() override {
    gEmulationOps = EmulationOps{};  // no VT102.EMU written by the ending
    cd_.reset();
    EmulationTest::TearDown();
  }

  // Back to a fresh screen and emulation, without ending the one installed.
  void Restart(int emulation) {
    gEmulationOps = EmulationOps{};
    ScreenTest::SetUp();
    AnsiResetState();
    Os2YouResetState();
    AvatarResetState();
    host.Clear();
    EmuSelect(emulation);
  }

  // Feeds the stream in blocks of blockSize (0: byte by byte through
  // EmuReceive) and takes what it left.
  Outcome Run(int emulation, const std::string& stream, Shown shownMode, size_t blockSize) {
    Restart(emulation);
    std::vector<uint8_t> raw(stream.begin(), stream.end()), shown(raw);
    if (shownMode == Shown::kTranslated)
      for (uint8_t& b : shown) b = Translate(b);
    if (blockSize == 0) {
      for (size_t i = 0; i < raw.size(); ++i) EmuReceive(raw[i], shown[i]);
    } else {
      for (size_t at = 0; at < raw.size(); at += blockSize)
        EmuReceiveBlock(raw.data() + at, shown.data() + at, std::min(blockSize, raw.size() - at));
    }
    Outcome o;
    o.cells.assign(gVirtualScreen.cells, gVirtualScreen.cells + gVirtualScreen.size);
    o.column = gVirtualScreen.column;
    o.row = gVirtualScreen.row;
    o.attribute = gVirtualScreen.attribute;
    o.lineText.assign(gLineBuilder.text, 80);
    o.lineColumn = gLineBuilder.column;
    o.lineLength = gLineBuilder.length;
    o.lineLastEmpty = gLineBuilder.lastWasEmpty;
    o.scrollback = ScrollbackLines();
    while (VsPending()) VsFlush();
    for (int r = 0; r < 25; ++r) o.display.push_back(DisplayRowText(r));
    o.replies = host.replies;
    o.keys = host.keys;
    o.bells = host.bells;
    return o;
  }

 private:
  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
};

void ExpectSame(const Outcome& block, const Outcome& bytes, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(block.cells, bytes.cells);
  EXPECT_EQ(block.column, bytes.column);
  EXPECT_EQ(block.row, bytes.row);
  EXPECT_EQ(block.attribute, bytes.attribute);
  EXPECT_EQ(block.lineText, bytes.lineText);
  EXPECT_EQ(block.lineColumn, bytes.lineColumn);
  EXPECT_EQ(block.lineLength, bytes.lineLength);
  EXPECT_EQ(block.lineLastEmpty, bytes.lineLastEmpty);
  EXPECT_EQ(block.scrollback, bytes.scrollback);
  EXPECT_EQ(block.display, bytes.display);
  EXPECT_EQ(block.replies, bytes.replies);
  EXPECT_EQ(block.keys, bytes.keys);
  EXPECT_EQ(block.bells, bytes.bells);
}

TEST_F(ReceiveBlockTest, BlocksOfAnySizeLeaveWhatSingleBytesLeave) {
  // Every size up to a little more than a row, then sizes that cut runs at
  // other places, and the whole stream at once.
  std::vector<size_t> sizes;
  for (size_t n = 1; n <= 90; ++n) sizes.push_back(n);
  for (size_t n : {127, 160, 333, 1000, 4096}) sizes.push_back(n);
  for (int emulation = 0; emulation < kEmulationCount; ++emulation) {
    for (const Stream& stream : Streams()) {
      for (Shown shownMode : {Shown::kSame, Shown::kTranslated}) {
        std::string where = std::string(EmulationTable.names[emulation]) + ", " + stream.name +
                            (shownMode == Shown::kSame ? "" : ", translated");
        Outcome bytes = Run(emulation, stream.bytes, shownMode, 0);
        // The stream did reach the screen and the line builder.
        ASSERT_FALSE(bytes.scrollback.empty() && bytes.lineLength == 0) << where;
        for (size_t size : sizes) {
          ExpectSame(Run(emulation, stream.bytes, shownMode, size), bytes, where + ", blocks of " + std::to_string(size));
          if (HasFailure()) return;  // one report is enough to go on
        }
      }
    }
  }
}

// The screen's own run writer against its byte-at-a-time rule, on runs
// that start anywhere in the row, wrap, scroll and hold BS, LF and CR.
TEST_F(ReceiveBlockTest, ScreenRunsEqualSingleBytes) {
  const std::string runs[] = {std::string(200, 'a'), "ab\rcd\nef\bgh" + std::string(90, 'z'),
                              std::string(79, 'x') + "\n\n" + std::string(5, 'y'), std::string(3, '\0') + "\x01\x1f"};
  for (int wrap : {0, 1}) {
    for (const std::string& run : runs) {
      for (int start : {1, 40, 79, 80}) {
        auto feed = [&](bool whole) {
          Restart(0);
          VsSetAutoWrap(wrap);
          VsGotoXY(start, 24);
          const auto* p = reinterpret_cast<const uint8_t*>(run.data());
          if (whole) {
            VsPutBytes(p, static_cast<int>(run.size()));
          } else {
            for (size_t i = 0; i < run.size(); ++i) VsPutBytes(p + i, 1);
          }
          std::vector<uint8_t> cells(gVirtualScreen.cells, gVirtualScreen.cells + gVirtualScreen.size);
          return std::make_pair(cells, std::make_pair(gVirtualScreen.column, gVirtualScreen.row));
        };
        auto whole = feed(true);
        EXPECT_EQ(whole, feed(false)) << "wrap " << wrap << ", start " << start << ", run of " << run.size();
      }
    }
  }
}

}  // namespace
