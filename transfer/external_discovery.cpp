// Finding protocol programs and adding their entries.
#include "transfer/external_discovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/file_names.h"
#include "transfer/external_command.h"
#include "transfer/external_table.h"

namespace {

std::string gProgramDir;

bool Executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// One known program: its name, the entry's name, hot key, file prompt and
// auto-receive text (null: left as the free entry had it), and the argument
// texts that follow the program's path.
struct KnownProgram {
  const char* program;
  const char* name;
  char hotkey;
  int prompt;
  const char* autoReceive;
  const char* receiveArgs;
  const char* sendArgs;
};

constexpr KnownProgram kClassic[] = {
    {"bimenu.com", "BiModem", 'B', 0, "", " /B%1 /L%0", " /B%1 /L%0"},
    {"puma.exe", "Puma", 'P', 0, "\x16" "Puma" "\x16", " P%0 S%1 R %2\\", " P%0 S%1 S %2"},
    {"punter.exe", "pUnter", 'U', 0, nullptr, " R P%0 B%1 %2", " S P%0 B%1 %2"},
    {"lynx.exe", "Lynx", 'L', 0, nullptr, " R /%1 /%0 %2", " S /%1 /%0 %2"},
    {"lynx.exe", "Lynx Resume", 'L', 0, nullptr, " R /R /%1 /%0 %2", " S /R /%1 /%0 %2"},
    {"mpt.exe", "MPt", 't', 0, "\x16" "MPt " "\x16", " P%0 S%1 R %2\\", " P%0 S%1 S %2"},
};
constexpr KnownProgram kJmodem = {"", "Jmodem", 'J', 1, nullptr, " R%0 %2", " S%0 %2"};
constexpr KnownProgram kAfterJmodem[] = {
    {"szmodem.exe", "Super zmodem batch", 'S', 0, nullptr, " port %0 speed %1 rz -m %2", " port %0 speed %1 sz -m %2"},
    {"m2zmodem.exe", "M2Zmodem", '2', 0, nullptr, " -u %3 -h -r %2 -ren", " -u %3 -h -s %2"},
    {"m2zmodem.exe", "M2Zmodem Resume", 'R', 0, nullptr, " -u %3 -h -r %2 -res", " -u %3 -h -s %2"},
};
constexpr KnownProgram kCKermit[] = {
    {"", "CKermit", 'K', 0, nullptr, " -l %3 -r", " -l %3 -s %2"},
    {"", "CKermit Prompt", 'P', 0, nullptr, " -l %3", " -l %3"},
    {"", "CKermit Server", 'S', 0, nullptr, " -l %3 -x", " -l %3 -x"},
};
constexpr KnownProgram kLast[] = {
    {"clink2.exe", "SEALink", 'L', 0, nullptr, " /P%0 /B%1 R %2", " /P%0 /B%1 T %2"},
    {"cexyz2.exe", "ZedZap", 'e', 0, nullptr, " /P%3 /Rzap %2", " /P%3 /Szap %2"},
};

void AddKnown(const KnownProgram& k, const std::string& path) {
  std::string prog = ProtocolProgramWord(path);
  ProtocolEntryAdd({k.name, k.hotkey, k.prompt, k.autoReceive, prog + k.receiveArgs, prog + k.sendArgs});
}

void AddIfFound(const KnownProgram& k) {
  std::string path = LocateProtocolProgram(k.program);
  if (!path.empty()) AddKnown(k, path);
}

// The line is the program's standard input and output.  The receivers write
// into their current directory, so they start in the receive path; the
// Xmodem receiver is given the file itself (the entry asks for its name).
struct LinuxProgram {
  const char* receiver;
  const char* sender;
  const char* name;
  char hotkey;
  int prompt;
  const char* receiveTemplate;  // %P stands for the receiver's path
  const char* sendTemplate;     // %P stands for the sender's path
};

constexpr LinuxProgram kLinux[] = {
    {"rz", "sz", "Zmodem (rz/sz)", 'r', 0, "cd %2 && %P -E", "%P %2"},
    {"rb", "sb", "Ymodem (rb/sb)", 'b', 0, "cd %2 && %P -E", "%P %2"},
    {"rx", "sx", "Xmodem (rx/sx)", 'o', 1, "%P %2", "%P %2"},
    {"kermit", "kermit", "Kermit", 'K', 0, "cd %2 && %P -q -l %3 -r", "%P -q -l %3 -s %2"},
};

std::string WithProgram(const std::string& text, const std::string& path) {
  std::string out = text;
  size_t at = out.find("%P");
  if (at != std::string::npos) out.replace(at, 2, ProtocolProgramWord(path));
  return out;
}

}  // namespace

void ProtocolProgramDirSet(const std::string& dir) { gProgramDir = dir; }

std::string ProtocolProgramDir() { return gProgramDir.empty() ? ExecutableDir() : gProgramDir; }

std::string LocateProtocolProgram(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return Executable(name) ? name : "";
  std::vector<std::string> dirs;
  std::string own = ProtocolProgramDir();
  if (!own.empty()) {
    dirs.push_back(own);
    dirs.push_back(Join(own, "protocol"));
  }
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "";
  size_t start = 0;
  while (!list.empty() && start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    // An empty element of PATH means the current directory.
    dirs.push_back(end > start ? list.substr(start, end - start) : std::string("."));
    start = end + 1;
  }
  for (const std::string& dir : dirs) {
    std::string full = Join(dir, name);
    if (Executable(full)) return full;
  }
  return "";
}

std::string ProtocolProgramWord(const std::string& path) { return ProtocolCommandWord(path); }

void ProtocolTableAddPrograms() {
  for (const KnownProgram& k : kClassic) AddIfFound(k);
  std::string jmodem = LocateProtocolProgram("jmodem.com");
  if (jmodem.empty()) jmodem = LocateProtocolProgram("jmodem.exe");
  if (!jmodem.empty()) AddKnown(kJmodem, jmodem);
  for (const KnownProgram& k : kAfterJmodem) AddIfFound(k);
  // Tried for both names: the first found makes the entries, the second
  // finds their names taken.
  for (const char* program : {"ckoker32.exe", "ckermit.exe"}) {
    std::string path = LocateProtocolProgram(program);
    if (path.empty()) continue;
    for (const KnownProgram& k : kCKermit) AddKnown(k, path);
  }
  for (const KnownProgram& k : kLast) AddIfFound(k);
  for (const LinuxProgram& l : kLinux) {
    std::string receiver = LocateProtocolProgram(l.receiver);
    std::string sender = LocateProtocolProgram(l.sender);
    if (receiver.empty() || sender.empty()) continue;
    ProtocolEntryAdd({l.name, l.hotkey, l.prompt, "", WithProgram(l.receiveTemplate, receiver),
                      WithProgram(l.sendTemplate, sender)});
  }
}
