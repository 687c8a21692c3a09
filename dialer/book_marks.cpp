// The marks of the phone book: one byte per slot, set by hand on the phone
// book screen or from a list of names and numbers (scripts, the mark list).
#include <sys/stat.h>

#include <cctype>
#include <string>

#include "config/config.h"
#include "dialer/phone_book.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// True when the script name stands for a file that exists: as given, or in
// the configured script directory where scripts are run from.
bool ScriptExists(const std::string& script) {
  if (PathExists(script)) return true;
  std::string dir = CONFIG_TEXT(gConfig.Options.ScriptPath);
  if (dir.empty() || script.find('/') != std::string::npos) return false;
  if (dir.back() != '/') dir += '/';
  return PathExists(dir + script);
}

// Reads the digits at p as a number (saturating), moving p past them.
long ReadNumber(const char*& p) {
  long n = 0;
  for (; IsDigit(*p); ++p) {
    if (n < 100000) n = n * 10 + (*p - '0');
  }
  return n;
}

void SkipToComma(const char*& p) {
  while (*p && *p != ',') ++p;
}

}  // namespace

uint8_t BookNewMark(int index) {
  if (index < 0 || index >= kPhoneSlots) return kMarked;
  std::string script = ENTRY_TEXT(gPhoneBook.entries[index].script);
  if (!script.empty() && !ScriptExists(script)) return kMarkedLearn;
  return kMarked;
}

void BookMarkList(const char* text) {
  if (!text) return;
  PhoneBook& book = gPhoneBook;
  const char* p = text;
  while (*p == ' ') ++p;
  while (*p) {
    if (IsLetter(*p)) {
      // A name: every slot whose name holds it, in any case, is marked.
      const char* begin = p;
      SkipToComma(p);
      std::string item = Upper(std::string(begin, p));
      for (int i = 0; i < kPhoneSlots; ++i) {
        if (Upper(ENTRY_TEXT(book.entries[i].name)).find(item) != std::string::npos) book.marks[i] = kMarked;
      }
      for (int i = 0; i < kPhoneSlots; ++i) {
        if (book.marks[i] != kUnmarked) book.marks[i] = BookNewMark(i);
      }
    } else if (IsDigit(*p)) {
      // A number n, or a range n..m; numbers count slots from 1.
      long n = ReadNumber(p);
      while (*p && *p != ',' && *p != '.') ++p;
      if (n >= 1 && n <= kPhoneSlots) book.marks[n - 1] = kMarked;
      if (*p == '.') {
        while (*p == '.') ++p;
        while (*p == ' ') ++p;
        long m = IsDigit(*p) ? ReadNumber(p) : 0;
        SkipToComma(p);
        if (n >= 1 && m <= kPhoneSlots && m >= 1 && n <= m) {
          for (long i = n - 1; i <= m - 1; ++i) book.marks[i] = kMarked;
        }
      }
    } else {
      bool comma = *p == ',';
      ++p;
      if (comma) {
        while (*p == ' ') ++p;
      }
    }
  }
}

int BookCountMarks() {
  int count = 0;
  for (uint8_t mark : gPhoneBook.marks) count += mark != kUnmarked;
  return count;
}

void BookUnmarkAll() {
  for (uint8_t& mark : gPhoneBook.marks) mark = kUnmarked;
}
