// The plain-text transfers: the ASCII download until a key or the
// end-of-file character, the uploads over a recording line (key stop, the
// split screen, the remote side's answer), a 2,000-line ASCII upload over a
// socket line checked byte for byte and by the counted clock, and the
// front end running the Ascii entry both ways.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ascii_test_line.h"
#include "capture/capture_state.h"
#include "config/config.h"
#include "platform/display.h"
#include "port/port_driver.h"
#include "screen/console.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"
#include "transfer/ascii_download.h"
#include "transfer/ascii_screen.h"
#include "transfer/ascii_upload.h"
#include "transfer/front_end.h"

namespace {

constexpr const char* kDownloadHelp =
    "\xB1 Downloading ascii file \xB1 Press any key to stop                               \xB1";
constexpr const char* kUploadHelp =
    "\xB1 Uploading ascii file \xB1 Press any key to stop                                \xB1";
constexpr const char* kMessageHelp =
    "\xB1 Uploading message \xB1 Press any key to stop                                   \xB1";

// A display row (1-based) with trailing blanks removed.
std::string Row(int row) {
  std::string s = DisplayRowText(row - 1);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The help line as the row shows it: the text padded to 79 columns and the
// shaded block in column 80.
std::string HelpRow(const char* text) {
  std::string s(text);
  s.resize(79, ' ');
  return s.substr(0, 79) + "\xB1";
}

class AsciiTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gConfig;
    ConfigSetCreationDefaults(0, 25);
    DisplaySetRows(25);
    for (int r = 0; r < 25; ++r) DisplayFillCells(r, 0, '.', 0x07, 80);
  }
  void TearDown() override {
    ConWindow(1, 1, 80, 25);
    gConfig = saved_;
  }
  TempDir dir_;
  Config saved_;
};

TEST_F(AsciiTransferTest, DownloadCapturesUntilAKeyAndLeavesTheKey) {
  std::string received = std::string("hello\r\nworld \x00\xFF", 15);
  RecordingLine line(received);
  line.keyWhenDry = true;
  line.idlesBeforeKey = 3;
  std::string path = dir_.File("capture.txt");
  AsciiDownload("@ASCII " + path, line);
  EXPECT_EQ(ReadFileBytes(path), received);
  EXPECT_FALSE(line.keyTaken);  // the key stays for the terminal
  EXPECT_EQ(line.idles, 3);     // the spinner turned while nothing came
  EXPECT_EQ(line.clockMs, 30);
  EXPECT_EQ(Row(1), "hello");
  EXPECT_EQ(Row(2).substr(0, 8), std::string("world \x00\xFF", 8));  // raw bytes, no emulation
  EXPECT_EQ(Row(2)[8], '\xC4');  // the spinner's third turn stays where the next byte goes
  EXPECT_EQ(DisplayRowText(24), HelpRow(kDownloadHelp));
}

TEST_F(AsciiTransferTest, DownloadStopsAtTheEndOfFileCharacterAndKeepsIt) {
  RecordingLine line("abc\x1A" "after");
  std::string path = dir_.File("sub.txt");
  AsciiDownload("@ASCII " + path, line);
  EXPECT_EQ(ReadFileBytes(path), "abc\x1A");
  EXPECT_EQ(line.next, 4u);  // what came after SUB is left for the terminal
  EXPECT_EQ(line.idles, 0);
}

TEST_F(AsciiTransferTest, DownloadIntoAFileThatCannotBeCreatedDoesNothing) {
  RecordingLine line("abc");
  AsciiDownload("@ASCII " + dir_.File("missing/x.txt"), line);
  AsciiDownload("@ASCII", line);
  EXPECT_EQ(line.next, 0u);
  EXPECT_EQ(Row(1), std::string(80, '.'));
}

TEST_F(AsciiTransferTest, UploadStopsAtAKeyAndTakesIt) {
  std::string path = dir_.File("up.txt");
  WriteFileBytes(path, "abcdefghij\r\n");
  RecordingLine line;
  line.keyAfterSent = 5;
  AsciiUpload("@ASCII " + path, line, AsciiPacing{});
  EXPECT_EQ(line.sent, "abcde");
  EXPECT_TRUE(line.keyTaken);
  EXPECT_EQ(Row(1), "abcde");
}

TEST_F(AsciiTransferTest, UploadShowsBothWindowsAndTheAnswerUpToSub) {
  std::string path = dir_.File("up.txt");
  WriteFileBytes(path, "one\r\ntwo\r\n");
  // The remote side echoes a little during the upload and answers after it.
  RecordingLine line("OK\r\nthanks\x1A" "left");
  AsciiUpload("@ASCII " + path, line, AsciiPacing{});
  EXPECT_EQ(line.sent, "one\rtwo\r");
  EXPECT_EQ(Row(1), "one");
  EXPECT_EQ(Row(2), "two");
  EXPECT_EQ(Row(12), std::string(kAsciiDivider, 80));
  EXPECT_EQ(Row(13), "OK");
  EXPECT_EQ(Row(14), "thanks\x1A");
  EXPECT_EQ(line.next, 11u);  // nothing after SUB is read
  EXPECT_EQ(DisplayRowText(24), HelpRow(kUploadHelp));
  // The cursor is back in the send window, below the last line sent.
  EXPECT_EQ(gConsole.top, 1);
  EXPECT_EQ(gConsole.bottom, 11);
  EXPECT_EQ(ConWhereY(), 3);
}

TEST_F(AsciiTransferTest, MessageUploadBreaksLongLinesAndPacesEachByte) {
  std::string path = dir_.File("msg.txt");
  WriteFileBytes(path, std::string(100, 'm') + "\r\n\r\n");
  RecordingLine line;
  MessageUpload("@MESSAGE " + path, line);
  EXPECT_EQ(line.sent, std::string(69, 'm') + "-\r" + std::string(31, 'm') + "\r\n \r\n");
  // 20 ms after each of the 104 bytes, another 20 ms turn for each, and
  // one quiet look of 10 ms for the answer at the end.
  EXPECT_EQ(line.clockMs, 104 * 20 + 104 * 20 + 10);
  EXPECT_EQ(DisplayRowText(24), HelpRow(kMessageHelp));
}

// The remote side of a socket line, recording what arrives.
class AsciiLineTest : public AsciiTransferTest {
 protected:
  void SetUp() override {
    AsciiTransferTest::SetUp();
    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    ASSERT_TRUE(peer_->listening());
    gConfig.Line.Port = 9;
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_->path().c_str());
    gConfig.Options.IgnoreCarrier = 1;
    PortOpen(9, 38400, 0, 8, 1);
    ASSERT_TRUE(peer_->Accept());
    PortReaderStart();
    slept = 0;
  }
  void TearDown() override {
    if (peer_) {
      PortReaderStop();
      PortClose();
      PortFlushInput();
      peer_.reset();
    }
    AsciiTransferTest::TearDown();
  }
  // Runs `work` while the peer collects `want` bytes.
  std::string Collect(size_t want, const std::function<void()>& work) {
    std::string got;
    std::thread reader([&] { got = peer_->Receive(want, 30000); });
    work();
    reader.join();
    return got;
  }

  static void CountSleep(int ms) { slept += ms; }
  static long slept;
  std::unique_ptr<SocketPeer> peer_;
};

long AsciiLineTest::slept = 0;

struct PacingCase {
  const char* name;
  AsciiPacing pacing;
  const char* fileEnd;  // line end in the file
  const char* sentEnd;  // line end on the line
  bool blankExpanded;
};

AsciiPacing Paced(bool stripLf, bool crToCrLf, bool lfToCrLf, bool expand) {
  AsciiPacing p;
  p.charMs = 7;
  p.lineMs = 11;
  p.stripLf = stripLf;
  p.crToCrLf = crToCrLf;
  p.lfToCrLf = lfToCrLf;
  p.expandBlankLines = expand;
  return p;
}

class AsciiUploadLineTest : public AsciiLineTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(AsciiUploadLineTest, TwoThousandLinesArriveConvertedAndPaced) {
  const PacingCase& c = GetParam();
  std::vector<std::string> lines;
  std::string file;
  for (int i = 1; i <= 2000; ++i) {
    char text[40];
    std::snprintf(text, sizeof text, "Line %04d of the test text", i);
    lines.push_back(i % 100 == 0 ? "" : text);  // every hundredth line empty
    file += lines.back() + c.fileEnd;
  }
  std::string path = dir_.File("big.txt");
  WriteFileBytes(path, file);
  std::string expected;
  for (const std::string& l : lines) expected += (l.empty() && c.blankExpanded ? " " : l) + c.sentEnd;

  std::string got = Collect(expected.size(), [&] {
    PortAsciiLine line(CountSleep);
    AsciiUpload("@ASCII " + path, line, c.pacing);
  });
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(peer_->Drain(100), "");

  // Each character sent waits the character pacing, each line end the line
  // pacing; each byte of the file gives the remote side a 20 ms turn, and
  // the quiet line at the end one more look of 20 ms.
  long lineEnds = 0;
  for (char ch : expected) lineEnds += ch == '\r' || ch == '\n';
  long chars = static_cast<long>(expected.size()) - lineEnds;
  EXPECT_EQ(slept, chars * c.pacing.charMs + lineEnds * c.pacing.lineMs + 20L * static_cast<long>(file.size()) + 20);
}

INSTANTIATE_TEST_SUITE_P(
    Pacings, AsciiUploadLineTest,
    ::testing::Values(PacingCase{"DosFileDefaults", Paced(true, false, false, true), "\r\n", "\r", true},
                      PacingCase{"DosFileCrToCrLf", Paced(true, true, false, false), "\r\n", "\r\n", false},
                      PacingCase{"UnixFileLfToCrLf", Paced(false, false, true, true), "\n", "\r\n", true}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return info.param.name; });

// The front end's Ascii entry, driven as a script drives it.
class AsciiFrontEndTest : public AsciiLineTest {
 protected:
  void SetUp() override {
    AsciiLineTest::SetUp();
    ProtocolTableBuildDefaults();
    for (int i = 0; i < kProtocolCount; ++i)
      if (CONFIG_TEXT(gConfig.ExternalProtocols[i].Name) == "Ascii") entry_ = i;
    ASSERT_GE(entry_, 0);
    gConfig.Options.AsciiCharPacing = 0;
    gConfig.Options.AsciiLinePacing = 0;
    log_ = std::fopen(dir_.File("usage.log").c_str(), "w");
    gCaptureState.logFile = log_;
    gCaptureState.logOpen = true;
  }
  void TearDown() override {
    gTransfer.scriptPath.clear();
    gCaptureState.logFile = nullptr;
    gCaptureState.logOpen = false;
    if (log_) std::fclose(log_);
    AsciiLineTest::TearDown();
  }
  std::string LogText() {
    std::fflush(log_);
    return ReadFileBytes(dir_.File("usage.log"));
  }
  int entry_ = -1;
  std::FILE* log_ = nullptr;
};

TEST_F(AsciiFrontEndTest, ReceiveCapturesIntoTheChosenFile) {
  std::string path = dir_.File("got.txt");
  gTransfer.scriptPath = path;
  peer_->Send("first line\r\nsecond line\r\n\x1A");
  EXPECT_EQ(ReceiveFiles(entry_), 0);
  EXPECT_EQ(ReadFileBytes(path), "first line\r\nsecond line\r\n\x1A");
  std::string log = LogText();
  EXPECT_NE(log.find("Receive file(s) " + path + " using Ascii protocol"), std::string::npos) << log;
  EXPECT_NE(log.find("File(s) received successfully"), std::string::npos) << log;
  // The screen the transfer took over is given back.
  EXPECT_EQ(Row(1), std::string(80, '.'));
}

TEST_F(AsciiFrontEndTest, SendTypesTheFileAndLogs) {
  std::string path = dir_.File("send.txt");
  WriteFileBytes(path, "hello\r\n\r\nworld\r\n");
  gTransfer.scriptPath = path;
  int result = -1;
  std::string got = Collect(14, [&] { result = SendFiles(entry_); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(got, "hello\r \rworld\r");
  std::string log = LogText();
  EXPECT_NE(log.find("Send file(s) " + path + " using Ascii protocol"), std::string::npos) << log;
  EXPECT_NE(log.find("File(s) sent successfully"), std::string::npos) << log;
}

}  // namespace
