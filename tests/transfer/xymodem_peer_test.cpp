// The X/Ymodem engine against the stock sx/rx, sb/rb and rz programs: the
// engine runs on Port 9 over a Unix socket whose far end is the peer
// program's standard input and output, directly or through a relay that
// spoils bytes or cuts the line.  Xmodem in its three variants and Ymodem
// batches (an empty file, 10 MB, a name with a blank) both ways, 1K blocks
// from sb -k, a Ymodem upload that rz turns into Zmodem, a spoiled line and
// a line that goes away.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/clock.h"
#include "port/port_driver.h"
#include "support/peer_program.h"
#include "support/socket_peer.h"
#include "support/spoiling_relay.h"
#include "support/temp_dir.h"
#include "platform/display.h"
#include "transfer/front_end.h"
#include "transfer/port_link.h"
#include "transfer/progress_events.h"
#include "transfer/xymodem.h"

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

bool IsPrefixOf(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// The front end's events, with the status and error lines kept.
class WatchedEvents : public ProgressEvents {
 public:
  void Status(const std::string& text) override {
    statuses.push_back(text);
    ProgressEvents::Status(text);
  }
  void Error(const std::string& text, int count) override {
    errors.push_back(text);
    ProgressEvents::Error(text, count);
  }
  std::vector<std::string> statuses, errors;
};

class XYPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"/usr/bin/sx", "/usr/bin/rx", "/usr/bin/sb", "/usr/bin/rb", "/usr/bin/rz"})
      if (access(p, X_OK) != 0) GTEST_SKIP() << p << " not installed";
    saved_ = gConfig;
    for (const char* d : {"down", "up", "src"}) ::mkdir(dir_.File(d).c_str(), 0700);
    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    ASSERT_TRUE(peer_->listening());
    gConfig.Line.Port = 9;
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_->path().c_str());
    gConfig.Options.IgnoreCarrier = 1;
    PortOpen(9, 38400, 0, 8, 1);
    ASSERT_TRUE(peer_->Accept());
    PortReaderStart();
    events_ = std::make_unique<WatchedEvents>();
  }
  void TearDown() override {
    relay_.reset();
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (!peer_) return;
    PortReaderStop();
    PortClose();
    PortFlushInput();
    peer_.reset();
    gConfig = saved_;
  }

  void StartPeer(const std::string& cwd, const std::vector<std::string>& args, unsigned every = 0,
                 long cutAfter = 0) {
    int fd = peer_->client();
    int pair[2] = {-1, -1};
    if (every || cutAfter) {
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
      fd = pair[1];
    }
    child_ = SpawnOnLine(fd, cwd, args);
    ASSERT_GE(child_, 0);
    if (pair[0] >= 0) {
      ::close(pair[1]);
      relay_ = std::make_unique<SpoilingRelay>(peer_->client(), pair[0], every, cutAfter, 70000 + every);
    }
  }

  void Reconnect() {
    relay_.reset();
    PortReaderStop();
    PortClose();
    PortFlushInput();
    PortOpen(9, 38400, 0, 8, 1);
    ASSERT_TRUE(peer_->Accept());
    PortReaderStart();
    events_ = std::make_unique<WatchedEvents>();
  }

  // Waits (up to two minutes) for the peer program; its exit status.
  int WaitPeer() {
    int status = -1;
    for (int i = 0; i < 1200; ++i) {
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      SleepMs(100);
    }
    return -1;
  }

  TransferResult Receive(XYVariant variant, const std::string& path) {
    PortLink link(events_.get());
    return XYReceive(link, variant, path);
  }
  TransferResult Send(XYVariant variant, const std::string& list) {
    PortLink link(events_.get());
    return XYSend(link, variant, list);
  }
  std::string Src(const std::string& name) { return dir_.File("src/" + name); }

  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
  std::unique_ptr<SpoilingRelay> relay_;
  pid_t child_ = -1;
  Config saved_;
  std::unique_ptr<WatchedEvents> events_;
};

// What an Xmodem receiver keeps: the file, then the SUB fill of the last
// block (Xmodem sends no size).
void ExpectPadded(const std::string& got, const std::string& sent, const char* what) {
  EXPECT_TRUE(IsPrefixOf(sent, got)) << what;
  EXPECT_EQ(got.size() % 128, 0u) << what;
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(std::min(sent.size(), got.size())), got.end(),
                          [](char c) { return c == '\x1A'; }))
      << what;
  std::printf("%s: %zu bytes sent, %zu arrived (%zu SUB fill)\n", what, sent.size(), got.size(),
              got.size() - std::min(sent.size(), got.size()));
}

struct XmodemCase {
  const char* name;
  XYVariant variant;
  std::vector<std::string> sxOptions, rxOptions;
};

class XmodemPeer : public XYPeerTest, public ::testing::WithParamInterface<XmodemCase> {};

// Both directions of each variant; the file's length is no multiple of 128.
TEST_P(XmodemPeer, FileArrivesWithItsFill) {
  const XmodemCase& c = GetParam();
  const std::string data = RandomBytes(100003, 3) + "\x18\x18\x18\x18\x18\x04\x06\x15";
  WriteFileBytes(Src("x.bin"), data);

  std::vector<std::string> sx = {"/usr/bin/sx", "-q"};
  sx.insert(sx.end(), c.sxOptions.begin(), c.sxOptions.end());
  sx.push_back("x.bin");
  StartPeer(dir_.File("src"), sx);
  EXPECT_EQ(Receive(c.variant, dir_.File("down/x.bin")), TransferResult::Complete);
  EXPECT_EQ(WaitPeer(), 0);
  ExpectPadded(ReadFileBytes(dir_.File("down/x.bin")), data, (std::string(c.name) + " sx -> krterm").c_str());

  Reconnect();
  std::vector<std::string> rx = {"/usr/bin/rx", "-q"};
  rx.insert(rx.end(), c.rxOptions.begin(), c.rxOptions.end());
  rx.push_back("x.bin");
  StartPeer(dir_.File("up"), rx);
  EXPECT_EQ(Send(c.variant, Src("x.bin")), TransferResult::Complete);
  EXPECT_EQ(WaitPeer(), 0);
  ExpectPadded(ReadFileBytes(dir_.File("up/x.bin")), data, (std::string(c.name) + " krterm -> rx").c_str());
}

INSTANTIATE_TEST_SUITE_P(Variants, XmodemPeer,
                         ::testing::Values(XmodemCase{"checksum", XYVariant::XmodemChecksum, {}, {}},
                                           XmodemCase{"crc", XYVariant::XmodemCrc, {}, {"-c"}},
                                           XmodemCase{"1k", XYVariant::Xmodem1k, {"-k"}, {"-c"}}),
                         [](const auto& info) { return std::string(info.param.name); });

const std::string& Big() {
  static const std::string big = RandomBytes(10000000, 17);
  return big;
}

void WriteBatch(XYPeerTest* t, const std::string& dir) {
  WriteFileBytes(dir + "/empty", "");
  WriteFileBytes(dir + "/big.bin", Big());
  WriteFileBytes(dir + "/with blank.txt", "a name with a blank\r\n\x18\x11\x13\x1A\x1A");
  (void)t;
}

const std::vector<std::string> kBatch = {"empty", "big.bin", "with blank.txt"};

TEST_F(XYPeerTest, YmodemBatchBothWays) {
  WriteBatch(this, dir_.File("src"));
  for (const char* blocks : {"", "-k"}) {
    std::vector<std::string> sb = {"/usr/bin/sb", "-q"};
    if (*blocks) sb.push_back(blocks);
    sb.insert(sb.end(), kBatch.begin(), kBatch.end());
    StartPeer(dir_.File("src"), sb);
    EXPECT_EQ(Receive(XYVariant::Ymodem, dir_.File("down")), TransferResult::Complete) << "sb " << blocks;
    EXPECT_EQ(WaitPeer(), 0);
    for (const std::string& name : kBatch)
      EXPECT_TRUE(ReadFileBytes(dir_.File("down/" + name)) == ReadFileBytes(Src(name))) << name << " sb " << blocks;
    for (const std::string& name : kBatch) ::unlink(dir_.File("down/" + name).c_str());
    Reconnect();
  }

  StartPeer(dir_.File("up"), {"/usr/bin/rb", "-q"});
  EXPECT_EQ(Send(XYVariant::Ymodem, Src("empty") + " " + Src("big.bin") + " \"" + Src("with blank.txt") + "\""),
            TransferResult::Complete);
  EXPECT_EQ(WaitPeer(), 0);
  for (const std::string& name : kBatch)
    EXPECT_TRUE(ReadFileBytes(dir_.File("up/" + name)) == ReadFileBytes(Src(name))) << name;
}

// rz answers the Ymodem upload with ZRINIT: the batch goes on as Zmodem.
TEST_F(XYPeerTest, YmodemUploadToAZmodemReceiverGoesOnAsZmodem) {
  WriteBatch(this, dir_.File("src"));
  StartPeer(dir_.File("up"), {"/usr/bin/rz", "-q"});
  EXPECT_EQ(Send(XYVariant::Ymodem, Src("empty") + " " + Src("big.bin") + " \"" + Src("with blank.txt") + "\""),
            TransferResult::Complete);
  EXPECT_EQ(WaitPeer(), 0);
  for (const std::string& name : kBatch)
    EXPECT_TRUE(ReadFileBytes(dir_.File("up/" + name)) == ReadFileBytes(Src(name))) << name;
}

// Over a line that flips or drops about one byte in a million, 10 MB go
// either way byte-identical or fail with the received part kept: never a
// corrupted success.  (Each spoiled block costs the receiver's seconds of
// silence before its NAK, so the rate is lower than the Zmodem tests'.)
TEST_F(XYPeerTest, SpoiledDownloadNeverGivesACorruptedSuccess) {
  WriteFileBytes(Src("big.bin"), Big());
  StartPeer(dir_.File("src"), {"/usr/bin/sb", "-q", "-k", "big.bin"}, 1000000);
  TransferResult received = Receive(XYVariant::Ymodem, dir_.File("down"));
  long spoiled = relay_->spoiled();
  WaitPeer();
  std::string got = ReadFileBytes(dir_.File("down/big.bin"));
  EXPECT_GT(spoiled, 0);
  if (received == TransferResult::Complete)
    EXPECT_TRUE(got == Big());
  else
    EXPECT_TRUE(IsPrefixOf(got, Big()));
  std::printf("download: %s after %ld spoiled bytes, %zu errors shown\n",
              received == TransferResult::Complete ? "complete" : "failed", spoiled, events_->errors.size());
}

TEST_F(XYPeerTest, SpoiledUploadNeverGivesACorruptedSuccess) {
  WriteFileBytes(Src("big.bin"), Big());
  StartPeer(dir_.File("up"), {"/usr/bin/rb", "-q"}, 1000000);
  TransferResult sent = Send(XYVariant::Ymodem, Src("big.bin"));
  long spoiled = relay_->spoiled();
  int peerStatus = WaitPeer();
  EXPECT_GT(spoiled, 0);
  std::string up = ReadFileBytes(dir_.File("up/big.bin"));
  if (sent == TransferResult::Complete) {
    EXPECT_EQ(peerStatus, 0);
    EXPECT_TRUE(up == Big());
  } else {
    EXPECT_TRUE(IsPrefixOf(up, Big()));
  }
  std::printf("upload: %s after %ld spoiled bytes, %zu errors shown\n",
              sent == TransferResult::Complete ? "complete" : "failed", spoiled, events_->errors.size());
}

// The far side goes away halfway: the download is reported as cancelled
// with the carrier lost, and the part received stays.
TEST_F(XYPeerTest, PeerThatVanishesIsReported) {
  gConfig.Options.IgnoreCarrier = 0;
  WriteFileBytes(Src("big.bin"), Big());
  StartPeer(dir_.File("src"), {"/usr/bin/sb", "-q", "-k", "big.bin"}, 0, 3000000);
  EXPECT_EQ(Receive(XYVariant::Ymodem, dir_.File("down")), TransferResult::Cancelled);
  const std::vector<std::string>& s = events_->statuses;
  EXPECT_TRUE(std::find(s.begin(), s.end(), "Carrier lost") != s.end()) << ::testing::PrintToString(s);
  EXPECT_TRUE(std::find(events_->errors.begin(), events_->errors.end(), "CARRIER LOST") != events_->errors.end());
  std::string partial = ReadFileBytes(dir_.File("down/big.bin"));
  EXPECT_GT(partial.size(), 1000000u);
  EXPECT_LT(partial.size(), Big().size());
  EXPECT_TRUE(IsPrefixOf(partial, Big()));
}

// A line that holds an entry's auto-receive text runs that entry: the
// Ymodem entry receives sb's batch into the download directory through the
// front end, with the progress window and no prompt.
TEST_F(XYPeerTest, AutoReceiveRunsTheYmodemEntry) {
  WriteFileBytes(Src("auto.txt"), "received by itself\r\n");
  std::memset(gConfig.ExternalProtocols, 0, sizeof gConfig.ExternalProtocols);
  ProtocolEntry& e = gConfig.ExternalProtocols[0];
  CONFIG_SET_TEXT(e.Name, "Ymodem batch");
  e.Hotkey = 'Y';
  CONFIG_SET_TEXT(e.AutoReceive, "ymodem now");
  CONFIG_SET_TEXT(e.ReceiveCommand1, "@YMODEM");
  CONFIG_SET_TEXT(e.SendCommand1, "@YMODEM");
  CONFIG_SET_TEXT(gConfig.Options.DownloadDir, dir_.File("down").c_str());
  gConfig.Options.Music = 0;
  gConfig.Display.ScreenRows = 25;
  DisplaySetRows(25);
  TransferSetSessionHooks(nullptr, [](std::function<void()> downloads) { downloads(); });
  StartPeer(dir_.File("src"), {"/usr/bin/sb", "-q", "auto.txt"});
  for (char c : std::string("start the ymodem now please\r")) AutoReceiveScan(static_cast<uint8_t>(c));
  TransferSetSessionHooks(nullptr, nullptr);
  EXPECT_TRUE(AutoReceiveTookOver());
  EXPECT_EQ(WaitPeer(), 0);
  EXPECT_EQ(ReadFileBytes(dir_.File("down/auto.txt")), "received by itself\r\n");
}

}  // namespace
