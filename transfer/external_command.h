// The command template of an external protocol entry: %0 the port number,
// %1 the line speed, %2 the receive path or the files to send, %3 the
// number of the line's descriptor in the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProtocolCommandValues {
  int port = 0;                    // %0
  int32_t speed = 0;               // %1
  std::vector<std::string> files;  // %2: one name each, quoted where needed
  int lineHandle = -1;             // %3: negative when there is no line
};

// The template with each %0..%3 replaced; any other '%' sequence stays as it
// is, and a replacement is never scanned again.  A name in %2 that holds
// anything besides letters, digits and "_-./+,:=@" is quoted for the command
// processor, so that it reaches the program as one argument and runs
// nothing.  A value that is missing (no files, no line) becomes no text.
// usedSpeed, when given, tells whether %1 occurred (the caller then pauses a
// second, as the programs that take the speed expect).
std::string ExpandProtocolCommand(const std::string& commandTemplate, const ProtocolCommandValues& values,
                                  bool* usedSpeed = nullptr);

// One name as it stands in a command line: unchanged when it holds only
// harmless characters, otherwise quoted for the command processor.
std::string ProtocolCommandWord(const std::string& name);
