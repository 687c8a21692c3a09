// Fuzz target: arbitrary bytes as VT102.EMU.  The text is parsed alone (what
// parses must write out and parse back to the same settings), then the
// VT-102 emulation is started over the file, as selecting it does, and the
// settings are used: a stream with tabs, the three renditions, an ENQ for the
// answerback and a report request, the function, arrow and keypad keys, and a
// backspace.  The cursor must stay on the screen, and the settings the
// emulation writes back when it ends must parse to what it used.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "emulation/emu_host.h"
#include "emulation/vt102.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "platform/key_codes.h"

namespace {

// Keeps what the emulation sends, as the real host would take it.
class Recorder : public EmuHost {
 public:
  void Reply(const std::string& text, int) override { sent += text; }
  void SendKey(const std::string& bytes, int) override { sent += bytes; }
  std::string sent;
};

Recorder gRecorder;

bool Prepare() {
  FuzzSetUpScreen();
  EmuSetHost(&gRecorder);
  return true;
}

bool SameSettings(const Vt102Settings& a, const Vt102Settings& b) {
  return std::memcmp(&a, &b, offsetof(Vt102Settings, answerback)) == 0 &&
         std::strncmp(a.answerback, b.answerback, sizeof a.answerback) == 0;
}

const char kStream[] =
    "\tA\tB\x1B[1mbold\x1B[7mreverse\x1B[4munder\x1B[m\r\n\x05\x1B[c\x1B[6n\x1BH\x1B[g\x1B[3g\tC\x08\x08\r\n";

const uint16_t kKeys[] = {kKeyF1,      kKeyF1 + 0x300, 0x5400, 0x5E00, 0x6800, kKeyUp,
                          kKeyHome,    0x4F00,         0x4900, 0x5100, 0x3700, kKeyBackspace};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  std::string text(reinterpret_cast<const char*>(data), size);
  Vt102Settings parsed;
  if (Vt102SettingsParse(text, &parsed)) {
    Vt102Settings again;
    if (!Vt102SettingsParse(Vt102SettingsText(parsed), &again) || !SameSettings(parsed, again)) __builtin_trap();
  }

  std::string path = FuzzWriteFile("VT102.EMU", data, size);
  VsRelease();
  VsInit(24);
  VsSetRegion(1, 24, 0);
  LbReset();
  ScrollbackReset();
  gRecorder.sent.clear();
  EmuSelect(3);
  gEmulationOps.Bell = [] {};
  for (size_t i = 0; i + 1 < sizeof kStream; ++i) EmuReceive(kStream[i], kStream[i]);
  for (uint16_t key : kKeys) EmuKey(key);
  if (gEmulationOps.Backspace) gEmulationOps.Backspace();
  EmuFlush();
  const VirtualScreen& vs = gVirtualScreen;
  if (vs.column < 1 || vs.column > 81 || vs.row < 1 || vs.row > vs.rows) __builtin_trap();

  Vt102Settings used = gVt102Settings;
  EmuSelect(0);
  std::ifstream in(path, std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Vt102Settings back;
  if (!Vt102SettingsParse(saved, &back) || !SameSettings(used, back)) __builtin_trap();
  return 0;
}
