// The screens of the key subsystem: the key-set choice for a new macro file,
// the macro menu, the macro editor and list, the key help screen and the
// translate table editor.  All read keys through the keyboard queue.
#pragma once

#include <cstdio>
#include <string>

// Loads the macro file, asking for the key set when a new one is made
// (start-up and when MacroFile changes).
void MacroLoad();

// "Choose the key set you wish to emulate": returns the set 0..4.  Only
// Enter leaves the menu.
int KeySetChoiceMenu();

// The macro configuration menu: macro editor, macro pacing and the two
// translate table editors.  Reloads the live translate tables afterwards.
void MacroMenu();

// The macro editor (" edit Macros..." and the key configuration command):
// saves the macros on leaving and rewrites the help file.
void MacroEditor();
// The macro list with its "Print Macro List" item.
void MacroList();
// Asks for a device or file and prints the macro list to it ("PRN" is the
// printer command: KRTERM_PRINTER, default "lpr").
void MacroListPrint();
// The printout text itself, written to an open stream.
void MacroListWrite(FILE* out);

// The key help screen: returns the command the user chose with Enter, or ""
// (ESC and any other key).  N rebinds the highlighted command to a new key,
// K switches every macro to another key set.
std::string KeyHelpScreen();

// The translate table editor for kXlateInput or kXlateOutput; saves only its
// half of the file when left with ESC.
void TranslateEditor(int which);
