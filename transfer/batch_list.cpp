// The batch send list and its upload text.
#include "transfer/batch_list.h"

#include <filesystem>
#include <new>

#include "config/config.h"
#include "platform/host.h"

BatchList gBatchList;

namespace {

// A short alias: every function below works on the single global list.
BatchList& bl = gBatchList;

}  // namespace

bool BatchListFirst() {
  if (bl.entries.empty()) return false;
  bl.position = 0;
  return true;
}

bool BatchListLast() {
  if (bl.entries.empty()) return false;
  bl.position = bl.entries.size() - 1;
  return true;
}

bool BatchListNext() {
  // Also false on an empty list: position 0 gives 0 + 1 >= 0.
  if (bl.position + 1 >= bl.entries.size()) return false;
  ++bl.position;
  return true;
}

bool BatchListPrevious() {
  if (bl.entries.empty() || bl.position == 0) return false;
  --bl.position;
  return true;
}

const BatchEntry* BatchListCurrent() { return bl.entries.empty() ? nullptr : &bl.entries[bl.position]; }

void BatchListAppend(const BatchEntry& entry) {
  try {
    bl.entries.push_back(entry);
  } catch (const std::bad_alloc&) {
    HostFatalExit("Sorry: Could not allocate enough memory.");
  }
  // The new entry becomes current whatever the position was before.
  bl.position = bl.entries.size() - 1;
}

void BatchListRemove() {
  if (bl.entries.empty()) return;
  bl.entries.erase(bl.entries.begin() + static_cast<std::ptrdiff_t>(bl.position));
  // When the last entry is removed, the position steps back and stays in range. When the first is
  // removed, it stays at 0 and the new first entry becomes current. When the list empties, it is
  // left at 0.
  if (bl.position > 0) --bl.position;
}

int BatchListCount() { return static_cast<int>(bl.entries.size()); }

void BatchListClear() {
  bl.entries.clear();
  bl.position = 0;
}

void BatchListAppendPath(const std::string& path) {
  BatchEntry entry;
  entry.name = path;
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  entry.size = ec ? 0 : static_cast<int64_t>(size);
  // For a Speed of 38400 this gives 3840 characters per second.
  entry.rate = gConfig.Line.Speed / 10;
  BatchListLast();
  BatchListAppend(entry);
}

std::string BatchQuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    // a"b is written as "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

int BatchListText(std::string* batch, int maxsize) {
  batch->clear();
  // A maxsize of 0 or below leaves every entry out and returns the empty text without its closing
  // blank.
  size_t limit = maxsize > 0 ? static_cast<size_t>(maxsize) : 0;
  int left = 0;
  for (size_t i = 0; i < bl.entries.size(); ++i) {
    std::string piece = (batch->empty() ? "" : " ") + BatchQuoteName(bl.entries[i].name);
    // Room is kept for the closing blank.
    if (batch->size() + piece.size() + 1 > limit) {
      left = static_cast<int>(bl.entries.size() - i);
      break;
    }
    *batch += piece;
  }
  // The loop kept room for this blank after each name, so it is dropped only when limit is 0.
  if (batch->size() < limit) batch->push_back(' ');
  // The text leaves the list at its first entry.
  BatchListFirst();
  return left;
}

bool NextListWord(const std::string& text, std::string* word, size_t* position) {
  word->clear();
  bool quoting = false;
  size_t& pos = *position;
  while (pos < text.size()) {
    char c = text[pos];
    // "a""b" gives a"b. At the quote before the second a, that quote is not followed by a blank,
    // so one quote is kept and both are skipped.
    if (c == '"' && quoting && pos + 1 < text.size() && text[pos + 1] != ' ') {
      // Inside quotes only a quote before a blank or at the end closes the
      // word: two quotes stand for one, and a quote before anything else is
      // part of the name (the navigator writes names as they are).
      word->push_back('"');
      pos += text[pos + 1] == '"' ? 2 : 1;
      continue;
    }
    if (c == '"' || (c == ' ' && !quoting)) {
      ++pos;
      if (!word->empty()) return true;
      if (c == '"') quoting = !quoting;
      continue;
    }
    word->push_back(c);
    ++pos;
  }
  // A word cut off by the end of the text stays in *word, but the call reports false.
  return false;
}

BatchTime BatchEntryTime(const BatchEntry& entry) {
  BatchTime t;
  // A rate of 3840 gives 3456 per second. 1000000 bytes then take 289 s, which is 4 min 49 s.
  int64_t cps = entry.rate - entry.rate / 10;
  if (cps <= 0 || entry.size <= 0) return t;
  int64_t seconds = entry.size / cps;
  t.minutes = seconds / 60;
  t.seconds = static_cast<int>(seconds % 60);
  return t;
}
