// Parsing the text source of the modem database.
#include "setup/modem_source.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

// The largest length of a field's text, for the messages.
size_t FieldLimit(const std::string& key) {
  // notes has no entry in kModemStringFields, so its limit is kModemNotesMax. A string field's
  // limit is its width less the NUL, and an unknown key gives 0.
  if (key == "notes") return kModemNotesMax;
  for (size_t i = 0; i < kModemStringFieldCount; ++i)
    if (key == kModemStringFields[i].key) return kModemStringFields[i].width - 1;
  return 0;
}

bool SetFlags(const std::string& value, ModemEntry* entry) {
  // All three are cleared first, so a later flags line replaces an earlier one. "flags xonxoff"
  // then "flags rtscts" leaves only RTS/CTS on, and an empty value turns all three off.
  entry->xonXoff = entry->rtsCts = entry->lockedPort = 0;
  size_t pos = 0;
  while (pos < value.size()) {
    size_t end = value.find(' ', pos);
    if (end == std::string::npos) end = value.size();
    std::string flag = value.substr(pos, end - pos);
    // Empty pieces from doubled or trailing spaces are skipped, so "xonxoff  rtscts" is accepted.
    if (flag == "xonxoff")
      entry->xonXoff = 1;
    else if (flag == "rtscts")
      entry->rtsCts = 1;
    else if (flag == "lockedport")
      entry->lockedPort = 1;
    else if (!flag.empty())
      return false;
    pos = end + 1;
  }
  return true;
}

}  // namespace

bool ModemSourceParse(const std::string& text, std::vector<ModemEntry>* entries, std::string* error) {
  entries->clear();
  ModemEntry* current = nullptr;
  // Which entries have had a speed line and which lines started them.
  std::vector<bool> hasSpeed;
  std::vector<int> startLine;
  int lineNumber = 0;
  bool notesStarted = false;  // the current entry has had a notes line
  auto fail = [&](int line, const std::string& message) {
    *error = "line " + std::to_string(line) + ": " + message;
    return false;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Only the first space splits the line, so the value keeps any later spaces. A key alone gives
    // an empty value: "hangup" by itself sets an empty hang-up string.
    size_t space = line.find(' ');
    std::string key = line.substr(0, space);
    std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "modem") {
      if (value.empty()) return fail(lineNumber, "a modem needs a name");
      entries->emplace_back();
      // current points into *entries. It is reset right after every emplace_back, so a
      // reallocation of the vector does not leave it pointing at freed storage.
      current = &entries->back();
      hasSpeed.push_back(false);
      startLine.push_back(lineNumber);
      notesStarted = false;
    } else if (!current) {
      return fail(lineNumber, "\"" + key + "\" before the first modem line");
    }
    // The name of a modem line is checked below with the other strings.
    if (key == "speed") {
      char* stop = nullptr;
      errno = 0;
      // This rejects an empty value, trailing text such as "2400bps", overflow, zero or below, and
      // anything above INT32_MAX where long is wider than 32 bits. strtol itself skips leading
      // blanks.
      long speed = std::strtol(value.c_str(), &stop, 10);
      if (value.empty() || *stop != '\0' || errno != 0 || speed <= 0 || speed > INT32_MAX)
        return fail(lineNumber, "speed must be a positive number of bits per second");
      current->speed = static_cast<int32_t>(speed);
      hasSpeed.back() = true;
      continue;
    } else if (key == "flags") {
      if (!SetFlags(value, current)) return fail(lineNumber, "flags may be only xonxoff, rtscts and lockedport");
      continue;
    } else if (key == "program") {
      current->program = value;
      continue;
    } else if (key == "notes") {
      // Lines join with CR LF, and the limit is checked after each one with the separators
      // counted. Two 600-byte lines come to 1202 bytes and fail on the second.
      if (notesStarted) current->notes += "\r\n";
      current->notes += value;
      notesStarted = true;
      if (current->notes.size() > kModemNotesMax)
        return fail(lineNumber, "the notes do not fit (" + std::to_string(kModemNotesMax) +
                                    " bytes at most, lines joined by CR LF)");
      continue;
    }
    // A modem line sets the name; the other strings go by their own keys.
    std::string fieldKey = key == "modem" ? "name" : key;
    const ModemStringField* field = nullptr;
    for (size_t i = 0; i < kModemStringFieldCount; ++i)
      if (fieldKey == kModemStringFields[i].key) field = &kModemStringFields[i];
    // A literal "name" key would match the name field; clearing it means the name can be set only
    // through a modem line.
    if (key == "name") field = nullptr;
    if (!field) return fail(lineNumber, "unknown key \"" + key + "\"");
    if (value.size() > FieldLimit(fieldKey))
      return fail(lineNumber, fieldKey + " does not fit its field (" + std::to_string(FieldLimit(fieldKey)) +
                                  " bytes at most, " + std::to_string(value.size()) + " given)");
    current->*field->member = value;
  }
  // This is checked once the whole text is read, so a speed line may come anywhere in its block.
  // The first entry without one, in file order, is reported at its modem line. A text with no
  // modem lines parses to no entries and succeeds.
  for (size_t i = 0; i < entries->size(); ++i)
    if (!hasSpeed[i]) return fail(startLine[i], "modem \"" + (*entries)[i].name + "\" has no speed line");
  return true;
}
