// The bell of every emulation through the program's own emulation host: BEL
// bytes that come close together sound once, counted at the display host,
// with the time taken from a clock the test sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/emulation_host.h"
#include "emulation/emulation.h"
#include "platform/host.h"
#include "support/screen_fixture.h"
#include "support/temp_dir.h"

namespace {

class BellTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    cd_ = std::make_unique<ScopedChdir>(dir_.path());  // VT102.EMU stays here
    gEmuBell = EmuBellState{};
    gEmuBell.clock = [] { return now; };
    now = 1000;
    EmuSetHost(EmulationPortHost());
  }
  void TearDown() override {
    EmuSetHost(nullptr);
    gEmulationOps = {};
    gEmuBell = EmuBellState{};
    cd_.reset();
    ScreenTest::TearDown();
  }
  static void Feed(const std::string& s) {
    for (char c : s) EmuReceive(static_cast<uint8_t>(c), static_cast<uint8_t>(c));
  }
  static inline uint32_t now = 0;
  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
};

TEST_F(BellTest, BurstOfBellsSoundsOnceInEveryEmulation) {
  for (int emulation = 0; emulation < kEmulationCount; ++emulation) {
    SCOPED_TRACE(EmulationTable.names[emulation]);
    EmuSelect(emulation);
    VsClear();
    now += 10000;
    int before = HostBellCount();
    Feed(std::string(100, '\a') + "after");
    EXPECT_EQ(HostBellCount() - before, 1);
    EXPECT_EQ(Row(1), "after");
  }
}

TEST_F(BellTest, BellsFurtherApartSoundEach) {
  struct Step {
    uint32_t at;
    bool sounds;
  };
  const Step steps[] = {
      {1000, true},
      {1000, false},
      {1000 + kBellMergeMs - 1, false},
      {1000 + kBellMergeMs, true},
      {5000, true},
      {5001, false},
      {0xFFFFFFF0u, true},
      {0xFFFFFFF0u + kBellMergeMs / 2, false},  // the clock wrapped in between
      {0xFFFFFFF0u + kBellMergeMs, true},
  };
  EmuSelect(3);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    now = s.at;
    int before = HostBellCount();
    Feed("\a");
    EXPECT_EQ(HostBellCount() - before, s.sounds ? 1 : 0);
  }
}

}  // namespace
