// Reading protocol descriptor files.
#include "transfer/external_descriptor.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_names.h"
#include "transfer/external_discovery.h"
#include "transfer/external_table.h"

namespace {

// Cut to the text a line buffer of the given size held.
std::string Cut(std::string text, size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

bool HasExtSuffix(const std::string& name) {
  // At least one character must come before ".EXT", so a file named just ".ext" is not a
  // descriptor.
  if (name.size() < 5) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail == ".EXT";
}

void AddFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  ProtocolDescriptor d;
  // Files that cannot be read or parsed, or whose program is not found, add nothing;
  // ProtocolEntryAdd in turn refuses a taken name or a full table.
  if (!ParseProtocolDescriptor(text.str(), &d)) return;
  std::string program = LocateProtocolProgram(d.program);
  if (program.empty()) return;
  std::string prog = ProtocolProgramWord(program);
  // A space is put between the program's path and each argument line, and the file-prompt field is
  // 1 for every descriptor entry.
  ProtocolEntryAdd({d.name, d.hotkey, 1, d.autoReceive.c_str(), prog + " " + d.receiveArgs, prog + " " + d.sendArgs});
}

}  // namespace

bool ParseProtocolDescriptor(const std::string& text, ProtocolDescriptor* out) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  // Only the first seven lines are read; anything after them is ignored.
  while (lines.size() < 7 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line's text ends at a NUL, as the table's fields hold it: a name
    // "Zmodem\0..." is the name Zmodem, which must not be added twice.
    lines.push_back(line.substr(0, line.find('\0')));
  }
  if (lines.size() < 2 || lines[0].empty() || lines[1].empty()) return false;
  // Lines the file lacks become empty: a two-line file gives no hot key, empty argument lines and
  // an empty auto-receive text.
  lines.resize(7);
  ProtocolDescriptor d;
  d.name = Cut(lines[0], 79);
  d.program = Cut(lines[1], 29);
  // The hot key is the first character of the third line; the fourth line, the number, is never
  // read.
  d.hotkey = lines[2].empty() ? '\0' : lines[2][0];
  d.sendArgs = Cut(lines[4], 79);
  d.receiveArgs = Cut(lines[5], 79);
  d.autoReceive = Cut(lines[6], 79);
  *out = d;
  return true;
}

std::vector<std::string> ProtocolDescriptorFiles(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  // A directory that cannot be read, or an error while iterating, ends the listing with what was
  // found so far.
  for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (HasExtSuffix(name) && it->is_regular_file(ec)) files.push_back(it->path().string());
  }
  // Files are added in this order, so when two descriptors share a name, the one whose path sorts
  // first keeps it.
  std::sort(files.begin(), files.end());
  return files;
}

void ProtocolTableAddDescriptors() {
  std::error_code ec;
  std::string own = ProtocolProgramDir();
  std::string start = OwnFilesDir().empty() ? std::filesystem::current_path(ec).string() : OwnFilesDir();
  std::vector<std::string> dirs{own};
  // Skipped when both name the same directory, so each file is read once; the program directory's
  // files come first and win any name clash.
  if (!start.empty() && !std::filesystem::equivalent(own, start, ec)) dirs.push_back(start);
  for (const std::string& dir : dirs)
    for (const std::string& file : ProtocolDescriptorFiles(dir)) AddFromFile(file);
}
