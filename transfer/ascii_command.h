// The commands of the plain-text transfers' protocol entries ("@ASCII %2",
// "@MESSAGE %2"): the template filled in with the file, and the file read
// back from the filled-in command.
#pragma once

#include <string>

// Replaces %0 with the port number, %1 with the line speed and %2 with
// `pathOrList`, each once where it stands; the text put in is not scanned
// again.  Other % sequences stay as they are (the port's descriptor, %3,
// means nothing to a transfer that runs no program).
std::string AsciiExpandCommand(const std::string& command, const std::string& pathOrList, int port, long speed);

// What follows `marker` ("@ASCII" or "@MESSAGE") and the blank after it;
// empty when the command does not hold the marker.
std::string AsciiCommandFile(const std::string& command, const char* marker);
