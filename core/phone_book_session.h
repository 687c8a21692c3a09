// The phone book in the running program: opened at start-up and again after
// a shell, saved at shutdown, the DIALER command with the script a connection
// leaves, and the offer of an entry a remote copy announces.
#pragma once

// Opens the configured book; when the user gives up, the program ends with
// exit code -1 (255), as nothing can go on without a book.
void SessionOpenPhoneBook();
// Saves the book (shutdown, before a shell).
void SessionReleasePhoneBook();
// The phone book screen; a connection's script runs after it closes.
void SessionRunDialer();
// Installs the dialer subsystem's hooks: the editor for script and info files
// and the offer of announced entries (posted to the command thread).
void SessionInstallPhoneBookHooks();
