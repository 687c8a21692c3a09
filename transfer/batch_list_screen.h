// The batch send list screen: a box with the file-name field on the left,
// the panel of gathered files with sizes, time estimates and totals on the
// right.
#pragma once

// Runs the screen on an emptied list.  1 when the user started the upload
// with at least one file in the list, 0 when the screen was left (Escape, or
// a start with an empty list).  The list stays filled afterwards.
int BatchScreen();

// Draws the right-hand panel (columns 46 to 80, rows 3 to 24) for a list of
// count entries: the last 13 of them with sizes and times, and the totals.
void BatchListPanel(int count);
