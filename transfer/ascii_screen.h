// The screens of the plain-text transfers: the full terminal area for the
// ASCII download, and the upload's split screen, a send window (rows 1 to
// 11) over a receive window (rows 13 to 24) with a divider on row 12, each
// window keeping its own cursor between turns.  Bytes are written as they
// are, without emulation, in the terminal colours.
#pragma once

#include <cstdint>

// The divider of the split screen: a double line with end pieces and the
// two windows' names with their arrows, 80 columns.
extern const char kAsciiDivider[81];

// Rows 1 to 24 in the terminal colours, cleared, with `help` on the help
// line.
void AsciiScreenOpen(const char* help);
// A received byte at the cursor of the rows 1 to 24.
void AsciiScreenShow(uint8_t byte);
// A glyph drawn at the cursor without moving it (the next byte shown
// takes its place).
void AsciiScreenSpin(uint8_t glyph);

class AsciiSplitScreen {
 public:
  // Clears rows 1 to 24, shows `help` and draws the divider.
  explicit AsciiSplitScreen(const char* help);
  void ShowSent(uint8_t byte) { Show(&send_, byte); }
  void ShowReceived(uint8_t byte) { Show(&receive_, byte); }
  // The console is left in the send window at its cursor.
  void EnterSendWindow() { Enter(send_); }

 private:
  struct Pane {
    int top, bottom;
    int column = 1, row = 1;
  };
  void Enter(const Pane& pane);
  void Show(Pane* pane, uint8_t byte);
  Pane send_{1, 11};
  Pane receive_{13, 24};
};
