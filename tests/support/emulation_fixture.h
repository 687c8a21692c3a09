// A fresh 24-row virtual screen with the ANSI-family emulations back at
// their start-up state, the bell counted instead of sounded, port pauses
// recorded instead of slept, and (on request) a socket line whose far end
// reads what the emulation sends back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulation/ansi.h"
#include "emulation/avatar.h"
#include "emulation/emulation.h"
#include "emulation/os2you.h"
#include "emulation/replies.h"
#include "port/port_driver.h"
#include "support/screen_fixture.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"

class EmulationTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    AnsiResetState();
    Os2YouResetState();
    AvatarResetState();
    bells = 0;
    pauses.clear();
    PortSetSleepFunction([](int ms) { pauses.push_back(ms); });
  }
  void TearDown() override {
    EmuRepliesWait();
    PortClose();
    peer_.reset();
    PortSetSleepFunction(nullptr);
    gEmulationOps = EmulationOps{};
    ScreenTest::TearDown();
  }

  static void Select(int number) {
    EmuSelect(number);
    gEmulationOps.Bell = [] { ++bells; };
  }
  static void Feed(const std::string& bytes) {
    for (char c : bytes) EmuReceive(static_cast<uint8_t>(c), static_cast<uint8_t>(c));
  }

  // Connects the port to a socket peer (Port 9).
  void OpenLine() {
    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_->path().c_str());
    gConfig.Line.Port = 9;
    PortOpen(9, 2400, 0, 8, 1);
    ASSERT_TRUE(peer_->Accept());
  }
  // Everything sent so far: a marker byte is written after it, and the peer
  // reads up to the marker, so no waiting for silence is needed.
  std::string Sent(size_t expected) {
    EmuRepliesWait();  // replies go out on the sender's thread
    const uint8_t marker = 0xFF;
    PortWriteBlock(&marker, 1);
    std::string got = peer_->Receive(expected + 1);
    if (!got.empty() && static_cast<uint8_t>(got.back()) == marker) got.pop_back();
    return got;
  }

  static inline int bells = 0;
  static inline std::vector<int> pauses;

 private:
  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
};
