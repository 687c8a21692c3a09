// The printed list of the phone book: a heading, one line for each slot that
// has a name, and a form feed.
#include <cctype>
#include <ctime>
#include <string>

#include "dialer/phone_book.h"

// Writes a heading with the book name in upper case and the date as month/day/year, then one line
// per slot that has a name. The stop callback is asked before each line, and an empty callback
// never stops.
void BookPrintList(FILE* out, const std::string& bookName, const struct tm& today,
                   const std::function<bool()>& stop) {
  if (!out) return;
  std::string name = bookName;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::fprintf(out, "Kestrune Phone Direcotry List %s\nCompiled %d/%d/%d\n", name.c_str(), today.tm_mon + 1,
               today.tm_mday, today.tm_year + 1900);
  std::fputs("------------------------------------------------------------------------------\n", out);
  std::fputs("   #   Name                          Number              Settings    Script    \n\n", out);
  int count = 0;
  for (const PhoneEntry& entry : gPhoneBook.entries) {
    if (entry.name[0] == 0) continue;
    if (stop && stop()) break;
    static const char kParity[] = "NEO";
    // Parity 0, 1 and 2 print as N, E and O, and any value of 3 or more prints as N.
    char parity = entry.parity < 3 ? kParity[entry.parity] : 'N';
    // The number counts printed lines, not slots: a book with only slots 1 and 5 named prints 1
    // and 2. Names are cut to 29 characters.
    std::fprintf(out, "%4d   %-29.29s %-19s %6ld %c%hd%hd  %-8s\n", ++count, ENTRY_TEXT(entry.name).c_str(),
                 ENTRY_TEXT(entry.number).c_str(), static_cast<long>(entry.speed), parity,
                 static_cast<short>(entry.data_bits), static_cast<short>(entry.stop_bits),
                 ENTRY_TEXT(entry.script).c_str());
  }
  // The form feed ends the page even when the listing was stopped.
  std::fputc(12, out);
}
