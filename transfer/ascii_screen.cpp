// The plain-text transfers' screens.
#include "transfer/ascii_screen.h"

#include "config/config.h"
#include "screen/console.h"
#include "screen/menu.h"

// 0xC6 and 0xB5 are the end pieces of the double line 0xCD; 0x18 and 0x19
// the up and down arrows.
const char kAsciiDivider[81] =
    "\xC6\xCD\xCD\xCD Send window \x18 "
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    " Receive Window \x19 \xCD\xCD\xCD\xB5";

namespace {

void TerminalColours() {
  ConSetColor(gConfig.Colors.TerminalFg);
  ConSetBackground(gConfig.Colors.TerminalBg);
}

void ClearTerminalArea(const char* help) {
  ConWindow(1, 1, 80, 24);
  TerminalColours();
  ConClearWindow();
  HelpLineShow(help);
}

}  // namespace

void AsciiScreenOpen(const char* help) {
  ClearTerminalArea(help);
  ConWindow(1, 1, 80, 24);
}

void AsciiScreenShow(uint8_t byte) { ConPutChar(byte); }

void AsciiScreenSpin(uint8_t glyph) {
  // Past the last column the next byte wraps first: nothing to cover.
  if (ConWhereX() > 80) return;
  int column = ConWhereX(), row = ConWhereY();
  ConPutChar(glyph);
  ConGotoXY(column, row);
}

AsciiSplitScreen::AsciiSplitScreen(const char* help) {
  ClearTerminalArea(help);
  ConWindow(1, 12, 80, 12);
  ConWrite(kAsciiDivider, 80);
  Enter(send_);
}

void AsciiSplitScreen::Enter(const Pane& pane) {
  ConWindow(1, pane.top, 80, pane.bottom);
  TerminalColours();
  ConGotoXY(pane.column, pane.row);
  // A cursor just past the last column stays there, so the next byte
  // wraps as it would have without the turn in between.
  gConsole.column = pane.column;
  gConsole.row = pane.row;
}

void AsciiSplitScreen::Show(Pane* pane, uint8_t byte) {
  Enter(*pane);
  ConPutChar(byte);
  pane->column = ConWhereX();
  pane->row = ConWhereY();
}
