// libFuzzer target: arbitrary received bytes through the VT-102 emulation's
// EmuReceive on a fresh 24-row virtual screen.  The first byte picks a few
// settings so that wrap, destructive backspace and the answerback are all
// reached.  After each input the cursor must lie on the screen.
#include <cstddef>
#include <cstdint>

#include "capture/line_builder.h"
#include "capture/scrollback.h"
#include "config/config.h"
#include "emulation/emulation.h"
#include "emulation/vt102.h"
#include "platform/display.h"
#include "port/port_driver.h"
#include "screen/virtual_screen.h"

namespace {

void Quiet() {}
void NoSleep(int) {}

// Once: the in-memory display and the VT-102 operations, with a bell that
// does not sound or pause (thousands of BEL bytes would stall the run).
bool Prepare() {
  ConfigSetCreationDefaults(0, 25);
  DisplaySetRows(25);
  PortSetSleepFunction(NoSleep);
  gEmulationOps = Vt102Ops();
  gEmulationOps.Bell = Quiet;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  VsRelease();
  VsInit(24);
  VsSetRegion(1, 24, 1);
  LbReset();
  ScrollbackReset();
  gVt102 = Vt102State{};
  Vt102SetDefaults(&gVt102Settings);
  if (size > 0) {
    gVt102Settings.scrollEndOfLine = data[0] & 1;
    gVt102Settings.destructiveBs = (data[0] >> 1) & 1;
    gVt102Settings.answerbackOn = (data[0] >> 2) & 1;
    Vt102ApplyWrap();
    ++data;
    --size;
  }
  for (size_t i = 0; i < size; ++i) EmuReceive(data[i], data[i]);
  EmuFlush();

  const VirtualScreen& vs = gVirtualScreen;
  if (vs.column < 1 || vs.column > 81 || vs.row < 1 || vs.row > vs.rows) __builtin_trap();
  if (vs.regionTop < 1 || vs.regionBottom > vs.rows || vs.regionTop > vs.regionBottom) __builtin_trap();
  return 0;
}
