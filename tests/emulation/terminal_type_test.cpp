// What the virtual modem's telnet calls tell the far side follows the
// emulation selected and the terminal area's rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/config.h"
#include "core/commands.h"
#include "emulation/emulation.h"
#include "platform/display.h"
#include "platform/virtual_modem.h"
#include "support/screen_fixture.h"
#include "support/temp_dir.h"

namespace {

class TerminalTypeTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // SetUp runs the base fixture first and only then changes directory, so TearDown must restore
    // the directory before the base fixture tears down.
    cd_ = std::make_unique<ScopedChdir>(dir_.path());  // VT102.EMU stays here
  }
  void TearDown() override {
    // Clearing the emulation ops and going back to 25 rows undoes what a test selected or resized,
    // so the next test starts from the same state.
    gEmulationOps = {};
    DisplaySetRows(25);
    cd_.reset();
    ScreenTest::TearDown();
  }
  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
};

TEST_F(TerminalTypeTest, EachEmulationTellsItsTypeAndTheAreaSize) {
  const char* const expected[kEmulationCount] = {"dumb 80x24", "ansi 80x24", "ansi 80x24", "vt102 80x24",
                                                 "avatar 80x24"};
  // Counting down means each EmuSelect replaces a different emulation, and the loop ends with
  // emulation 0 selected.
  for (int emulation = kEmulationCount - 1; emulation >= 0; --emulation) {
    SCOPED_TRACE(EmulationTable.names[emulation]);
    EmuSelect(emulation);
    EXPECT_EQ(VirtualModemTerminal(), expected[emulation]);
  }
}

TEST_F(TerminalTypeTest, ALineModeChangeTellsTheNewRows) {
  EmuSelect(3);
  gConfig.Display.ScreenRows = 50;
  gConfig.Display.StatusLine = 1;
  DisplaySetRows(50);
  // The reported rows are the display rows minus one with this configuration: 50 gives 49, and 25
  // gives 24.
  ScreenRelayout();
  EXPECT_EQ(VirtualModemTerminal(), "vt102 80x49");
  gConfig.Display.ScreenRows = 25;
  DisplaySetRows(25);
  ScreenRelayout();
  EXPECT_EQ(VirtualModemTerminal(), "vt102 80x24");
}

}  // namespace
