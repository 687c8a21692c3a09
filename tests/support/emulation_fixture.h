// A fresh 24-row virtual screen with the ANSI-family emulations back at
// their start-up state and a host that records the replies, key codes and
// bells the emulation asks for; port pauses are recorded instead of slept.
// On request a socket line, whose far end reads what the emulation sends
// back, with the program's own host in place of the recording one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/emulation_host.h"
#include "emulation/ansi.h"
#include "emulation/avatar.h"
#include "emulation/emulation.h"
#include "emulation/os2you.h"
#include "port/port_driver.h"
#include "support/recording_emu_host.h"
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
    pauses.clear();
    PortSetSleepFunction([](int ms) { pauses.push_back(ms); });
    EmuSetHost(&host);
  }
  void TearDown() override {
    EmuRepliesWait();
    EmuRepliesStop();  // no sender thread left behind for the next test
    EmuSetHost(nullptr);
    PortClose();
    peer_.reset();
    PortSetSleepFunction(nullptr);
    gEmulationOps = EmulationOps{};
    ScreenTest::TearDown();
  }

  static void Select(int number) { EmuSelect(number); }
  static void Feed(const std::string& bytes) {
    for (char c : bytes) EmuReceive(static_cast<uint8_t>(c), static_cast<uint8_t>(c));
  }

  // Connects the port to a socket peer (Port 9) and installs the program's
  // own host, so what the emulation sends goes out on the line.
  void OpenLine() {
    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_->path().c_str());
    gConfig.Line.Port = 9;
    PortOpen(9, 2400, 0, 8, 1);
    ASSERT_TRUE(peer_->Accept());
    EmuSetHost(EmulationPortHost());
  }
  // Everything sent on the line so far: a marker byte is written after it,
  // and the peer reads up to the marker, so no waiting for silence is needed.
  std::string Sent() {
    EmuRepliesWait();  // replies go out on the sender's thread
    const uint8_t marker = 0xFF;
    PortWriteBlock(&marker, 1);
    return peer_->ReceiveUntil(static_cast<char>(marker));
  }

  RecordingEmuHost host;
  static inline std::vector<int> pauses;

 private:
  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
};
