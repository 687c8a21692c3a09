// The receive queue's bound: a peer that sends far more than the queue holds
// while nobody takes bytes is held (its socket fills and its send blocks),
// the queue stays at its bound, and everything comes out afterwards in
// order; bytes handed back beyond the bound and a flush of a full queue.
// And the display thread's blocks: a Zmodem automatic download whose header
// arrives in one block with the first frames still gets those frames.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "core/emulation_host.h"
#include "core/session.h"
#include "core/terminal.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "screen/virtual_screen.h"
#include "capture/line_builder.h"
#include "support/line_peer.h"
#include "support/port_fixture.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"
#include "transfer/front_end.h"
#include "transfer/memory_link.h"
#include "transfer/zmodem_frames.h"

namespace {

// The byte at position i of the peer's stream: not periodic within the
// bound, so a lost or repeated piece shows.
uint8_t StreamByte(size_t i) { return static_cast<uint8_t>((i * 131u) ^ (i >> 9) ^ (i >> 17)); }

class ReceiveQueueTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    peer_ = std::make_unique<SocketPeer>(dir_.path() + "/line.sock");
    ASSERT_TRUE(peer_->listening());
    gConfig.Line.Port = 9;
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_->path().c_str());
    PortOpen(9, 2400, 0, 8, 1);
    ASSERT_EQ(PortCurrent(), 9);
    ASSERT_TRUE(peer_->Accept());
    PortReaderStart();
  }
  void TearDown() override {
    if (writer_.joinable()) {
      // Nothing may be left blocked: let the writer finish into a drained line.
      peer_->CloseClient();
      writer_.join();
    }
    PortFixture::TearDown();
    peer_.reset();
  }

  // The peer writes `total` bytes of the stream from a thread of its own;
  // `blocked` says it is waiting because its socket is full.
  void StartWriter(size_t total) {
    int fd = peer_->client();
    ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
    writer_ = std::thread([this, fd, total] {
      std::vector<uint8_t> piece(64 << 10);
      while (sent_ < total) {
        size_t n = std::min(piece.size(), total - sent_);
        for (size_t k = 0; k < n; ++k) piece[k] = StreamByte(sent_ + k);
        ssize_t w = ::write(fd, piece.data(), n);
        if (w > 0) {
          sent_ += static_cast<size_t>(w);
          continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;  // the line was closed
        blocked_ = true;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, -1);
        blocked_ = false;
        if (p.revents & (POLLERR | POLLHUP)) return;
      }
    });
  }

  // Takes count bytes out of the receive queue, checking each against the
  // stream from position `from`; false at the first difference.
  static bool TakeAndCheck(size_t from, size_t count, size_t* taken) {
    std::vector<uint8_t> buffer(32 << 10);
    *taken = 0;
    while (*taken < count) {
      if (!PortWaitData(5000)) return false;
      int n = PortReadBlock(buffer.data(), static_cast<int>(std::min(buffer.size(), count - *taken)));
      for (int k = 0; k < n; ++k)
        if (buffer[static_cast<size_t>(k)] != StreamByte(from + *taken + static_cast<size_t>(k))) return false;
      *taken += static_cast<size_t>(n);
    }
    return true;
  }

  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
  std::thread writer_;
  std::atomic<size_t> sent_{0};
  std::atomic<bool> blocked_{false};
};

TEST_F(ReceiveQueueTest, FullQueueHoldsTheSenderAndLosesNothing) {
  const size_t bound = static_cast<size_t>(PortQueueBound());
  ASSERT_GE(bound, 256u << 10);
  const size_t total = 4 * bound;
  StartWriter(total);
  // Nobody takes: the queue fills to its bound and no further, and the
  // peer's writes stop with its socket full.
  bool overBound = false;
  ASSERT_TRUE(WaitFor([&] {
    overBound |= static_cast<size_t>(PortQueued()) > bound;
    return static_cast<size_t>(PortQueued()) == bound && blocked_;
  }, 20000)) << "queued " << PortQueued() << ", sent " << sent_;
  EXPECT_FALSE(overBound);
  EXPECT_LT(sent_.load(), total);
  EXPECT_EQ(static_cast<size_t>(PortQueued()), bound);
  // Taking everything out lets the peer go on; every byte comes in order.
  size_t taken = 0;
  EXPECT_TRUE(TakeAndCheck(0, total, &taken)) << "at byte " << taken;
  EXPECT_EQ(taken, total);
  writer_.join();
  EXPECT_EQ(sent_.load(), total);
  EXPECT_EQ(PortRxTotal(), total);
  EXPECT_EQ(PortQueued(), 0);
}

TEST_F(ReceiveQueueTest, BytesHandedBackToAFullQueueComeFirst) {
  const size_t bound = static_cast<size_t>(PortQueueBound());
  StartWriter(2 * bound);
  ASSERT_TRUE(WaitFor([&] { return static_cast<size_t>(PortQueued()) == bound && blocked_; }, 20000));
  // A reader takes a piece and gives it back while the queue is full.
  std::vector<uint8_t> piece(100000);
  ASSERT_EQ(PortReadBlock(piece.data(), static_cast<int>(piece.size())), static_cast<int>(piece.size()));
  // The reader may refill the room meanwhile; handing back goes beyond the bound.
  WaitFor([&] { return static_cast<size_t>(PortQueued()) == bound; }, 200);
  PortUnread(piece.data(), static_cast<int>(piece.size()));
  EXPECT_GE(static_cast<size_t>(PortQueued()), piece.size());
  size_t taken = 0;
  EXPECT_TRUE(TakeAndCheck(0, 2 * bound, &taken)) << "at byte " << taken;
  writer_.join();
  EXPECT_EQ(PortQueued(), 0);
}

TEST_F(ReceiveQueueTest, FlushOfAFullQueueLetsTheReaderGoOn) {
  const size_t bound = static_cast<size_t>(PortQueueBound());
  const size_t total = 3 * bound;
  StartWriter(total);
  ASSERT_TRUE(WaitFor([&] { return static_cast<size_t>(PortQueued()) == bound && blocked_; }, 20000));
  // The flush throws away what is queued, not what the line still holds:
  // the reader is woken and reads on.
  PortFlushInput();
  size_t dropped = bound;
  ASSERT_TRUE(WaitFor([] { return PortQueued() > 0; }));
  size_t taken = 0;
  EXPECT_TRUE(TakeAndCheck(dropped, total - dropped, &taken)) << "at byte " << taken;
  writer_.join();
  EXPECT_EQ(PortRxTotal(), total);
}

// The terminal threads on a socket line with the automatic download handed
// to the command thread as start-up does.
class ReceiveBlockDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gConfig;
    std::filesystem::create_directory(dir_.File("down"));
    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    ConfigSetCreationDefaults(0, 25);
    gConfig.Line.Port = 9;
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_->path().c_str());
    gConfig.Options.Emulation = 0;
    gConfig.Options.AutoDownload = 1;
    gConfig.Options.Music = 0;
    gConfig.Options.ScrollBack = 0;
    gConfig.Options.IgnoreCarrier = 1;
    CONFIG_SET_TEXT(gConfig.Options.DownloadDir, dir_.File("down").c_str());
    std::memset(gConfig.ExternalProtocols, 0, sizeof gConfig.ExternalProtocols);
    ProtocolTableBuildDefaults();
    ASSERT_TRUE(HostStart(HostKind::Headless));
    DisplaySetRows(25);
    KeyboardFlush();
    XlateSetIdentity();
    VsRelease();
    VsInit(24);
    EmuSelect(0);
    LbReset();
    EmuSetHost(EmulationPortHost());
    TransferSetSessionHooks(nullptr, [](std::function<void()> downloads) {
      RxGate.Reset();
      SessionPost([downloads] {
        TerminalPause();
        downloads();
        TerminalResume();
      });
    });
    PortOpen(9, 38400, 0, 8, 1);
    ASSERT_EQ(PortCurrent(), 9);
    ASSERT_TRUE(peer_->Accept());
    PortReaderStart();
    SessionStartThreads();
  }
  void TearDown() override {
    SessionStopThreads();
    PortReaderStop();
    TransferSetSessionHooks(nullptr, nullptr);
    EmuRepliesStop();
    EmuSetHost(nullptr);
    PortClose();
    PortFlushInput();
    HostStop();
    gConfig = saved_;
  }

  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
  Config saved_;
};

TEST_F(ReceiveBlockDownload, HeaderAndFirstFramesInOneBlock) {
  // The sender's whole file, sent without waiting for our answers: the
  // opening header, then at once the file's header, data and end.
  MemoryLink wire;
  ZFramer sender(wire);
  uint8_t header[4] = {};
  std::string opening = "$ sz a.txt\r\n" + ZHexHeaderText(ZRQINIT, header);
  sender.SendBinaryHeader(ZFILE, header);
  std::string info("a.txt\0" "11", 9);
  info.resize(1024, '\0');
  sender.SendData(reinterpret_cast<const uint8_t*>(info.data()), 1024, ZCRCW);
  sender.SendBinaryHeader(ZDATA, header);
  sender.SendData(reinterpret_cast<const uint8_t*>("hello world"), 11, ZCRCE);
  ZStorePosition(header, 11);
  sender.SendBinaryHeader(ZEOF, header);
  ZStorePosition(header, 0);
  sender.SendBinaryHeader(ZFIN, header);
  const std::string all = opening + wire.output;
  // With the terminal paused everything is queued before the display thread
  // takes its next block, so the header and the frames come in one block.
  TerminalPause();
  peer_->Send(all);
  ASSERT_TRUE(WaitUntil([&] { return static_cast<size_t>(PortQueued()) == all.size(); }));
  TerminalResume();
  // Our receiver's closing ZFIN is answered with "OO", then the shell's prompt.
  const std::string fin = ZHexHeaderText(ZFIN, header);
  std::string got;
  for (int i = 0; i < 300 && got.find(fin) == std::string::npos; ++i) got += peer_->Receive(4096, 100);
  ASSERT_NE(got.find(fin), std::string::npos) << "no closing ZFIN";
  peer_->Send("OO");
  EXPECT_TRUE(WaitUntil([&] {
    std::error_code ec;
    return std::filesystem::exists(dir_.File("down/a.txt"), ec) &&
           std::filesystem::file_size(dir_.File("down/a.txt"), ec) == 11;
  }, 10000));
  EXPECT_EQ(ReadFileBytes(dir_.File("down/a.txt")), "hello world");
  // The terminal takes the line back.
  peer_->Send("$ done\r\n");
  EXPECT_TRUE(WaitUntil([] {
    for (int r = 0; r < 25; ++r)
      if (DisplayRowText(r).find("$ done") != std::string::npos) return true;
    return false;
  }, 10000));
}

}  // namespace
