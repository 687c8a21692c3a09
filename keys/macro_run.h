// Running a macro: its characters go to the port (caret notation, paced by
// MacroPacing) and its braced command names are run where they stand.
#pragma once

// The core installs the routine that runs a named command ("DIALER",
// "DOS:DIR /P", ...).  Without one, commands in macros are skipped.
void MacroSetCommandRunner(void (*run)(const char* name));

// Sends and runs the macro text.  A "{" without a closing "}" takes the rest
// of the text as the command name.
void MacroRun(const char* text);
