// The batch send list: the files gathered for a Ymodem or Zmodem upload, in
// the order they were added, with a current position; the upload text made
// of their quoted names; the reader of the navigator's quoted result; and
// the time estimate of one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BatchEntry {
  std::string name;  // path as added (full when it came from the field or the navigator)
  int64_t size = 0;  // bytes when the entry was made; 0 when there was no such file
  int32_t rate = 0;  // characters per second: Speed / 10 when the entry was made
};

// One list for the whole run; each entry is the list's own copy.
struct BatchList {
  std::vector<BatchEntry> entries;
  size_t position = 0;  // the current entry (meaningless while the list is empty)
};

extern BatchList gBatchList;

// The text the screen hands to SendFiles is at most this long.
constexpr int kBatchTextLimit = 8191;

// Position moves; each is false (position unchanged) when there is no such
// entry.
bool BatchListFirst();
bool BatchListLast();
bool BatchListNext();
bool BatchListPrevious();
// The entry at the position, null while the list is empty.
const BatchEntry* BatchListCurrent();
// Appends a copy after the last entry; the position moves to it.
void BatchListAppend(const BatchEntry& entry);
// Removes the entry at the position, which moves to the one before it (or to
// the new first entry when the first was removed).
void BatchListRemove();
int BatchListCount();
// Removes every entry.
void BatchListClear();
// Appends an entry for path: its size when it names an existing file, else
// 0, and the rate of the configured speed.
void BatchListAppendPath(const std::string& path);

// The entries as one text: each name in double quotes (a double quote inside
// a name written twice), separated by blanks, with one blank at the end.
// The text never exceeds maxsize characters: a name that does not fit is
// left out whole, with every entry after it, and never cut.  Returns the
// number of entries left out.
int BatchListText(std::string* batch, int maxsize);
// One name as BatchListText writes it, quotes included.
std::string BatchQuoteName(const std::string& name);

// Takes the next word of a list of quoted names from *position on: a double
// quote, or a blank outside quotes, ends a word that holds characters; a
// double quote that ends nothing switches quoting.  Inside quotes a double
// quote ends the word only before a blank or at the end of the text: two
// double quotes stand for one, and one before any other character belongs
// to the name.  False at the end of the text (a word not ended by a blank or
// a double quote is not returned).
bool NextListWord(const std::string& text, std::string* word, size_t* position);

// The estimated transfer time of an entry at nine tenths of its rate; 0 for
// an empty file and for a rate of 0 (a speed below 10 gives no estimate).
struct BatchTime {
  int64_t minutes = 0;
  int seconds = 0;
};
BatchTime BatchEntryTime(const BatchEntry& entry);
