// The dial panel: seven rows below the phone list where the dialer shows the
// entry it dials, the attempt, the answer timer, the last attempt's outcome,
// the modem's answer line and the times.  Columns and rows are those of the
// panel (column 1 is screen column 2, row 1 is the panel's top bar).
#pragma once

#include <ctime>
#include <string>

// Clears the command panel of the phone book screen (columns 51 to 80, rows
// 1 to 24).
void DialPanelClearCommands();
// Opens the panel below a list of pageSize lines: the console window becomes
// the panel, its bars and labels are drawn.
void DialPanelOpen(int pageSize);
// Blanks a whole panel row.
void DialPanelClearRow(int row);
// Writes text at a column of a panel row.
void DialPanelText(int column, int row, const std::string& text);
// A time of day as "%2d:%02d:%02d" on a 12-hour clock at column 70.
void DialPanelClock(int row, const struct tm& when);
// The last-attempt message on row 4 ("%-39.39s" at column 15).
void DialPanelMessage(const std::string& message);
// The modem row: blanked from column 15, the cursor placed there; then each
// shown character of the answer line, cut at the panel's right edge.
void DialPanelAnswerStart();
void DialPanelAnswerChar(char ch);
// The 12-hour clock text: hour 0 shows as 12, hours above 12 lose 12.
std::string DialClockText(const struct tm& when);
