// State shared by the named commands, and the screen re-layout they use.
#include "core/commands.h"
#include "config/config.h"
#include "emulation/emulation.h"
#include "screen/console.h"
#include "screen/virtual_screen.h"

CommandState gCommands;

void ScreenRelayout() {
  const Config& cfg = gConfig;
  int rows = cfg.Display.ScreenRows - cfg.Display.StatusLine;
  ConWindow(1, 1, 80, rows);
  ConSetBackground(cfg.Colors.TerminalBg);
  ConClearWindow();
  VsRelease();
  VsInit(rows);
  EmuTellTerminal();
  VsSetForeground(cfg.Colors.TerminalFg);
  VsSetBackground(cfg.Colors.TerminalBg);
  VsClear();
  VsFlush();
}
