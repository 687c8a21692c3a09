// The phone book screen: the list of entries with its header and command
// panel, the keys that work on it, the entry editor, the dialing-code editor,
// the announcement of an entry to the remote side, and the offer of an entry
// a remote copy announced.
#pragma once

#include <string>

// Runs the screen.  With a dial list (scripts) it marks the listed entries,
// dials at once and returns; without one it runs the key loop until the user
// leaves.  Returns 1 when an entry connected, 0 when the user left, -1 when
// the user gave up loading a book.
int PhoneBookScreen(const char* dialList);

// Opens the book named by gConfig.Options.PhoneFile, asking for another name
// while it cannot be loaded.  Returns the kind, or -1 when the user gave up.
int BookOpen();

// The list page holding the current slot, the current slot highlighted; full
// redraws every line (the dialer uses this while it walks the book).
void PhoneListDraw(bool full);
// Clears the screen and draws the whole phone book screen again.
void PhoneBookScreenRedraw();
// Lines of one list page: 10 on a screen of fewer than 26 rows, else 30.
int PhoneListPageSize();

// The entry editor form on one slot.
void EntryEditor(int slot);

// The dialing-code editor: a menu of the ten codes A to J.
void DialCodesEditor();

// A remote copy announced an entry that the book does not hold: asks whether
// to add it and opens the editor on it.  Saves and restores the screen.
void OfferNumber(const char* name, const char* number);

// The editor that V and C open an entry's script or comment file in.  The
// program's editor lives above this library, so start-up installs it; without
// one V and C only fill in the name.
void PhoneBookSetEditorLauncher(void (*edit)(const std::string& name));

// What the screen shows, kept between draws so that a move redraws only what
// changed.  Belongs to the command thread, like the book.
struct PhoneScreenState {
  int page = -1;          // page on screen (0-based); -1 before the first draw
  int drawnSlot = -1;     // slot drawn highlighted
  bool fullRedraw = true; // the next list draw redraws every line
  void (*edit)(const std::string& name) = nullptr;
};
extern PhoneScreenState gPhoneScreen;
