// The phone book store: the slots, their blank values, and the operations
// that move, erase, sort and exchange entries.
#include "dialer/phone_book.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "config/config.h"
#include "emulation/emulation.h"

PhoneBook gPhoneBook;

const char* BookKindName(int kind) {
  switch (kind) {
    case kBookOldKr: return "OLD KR";
    case kBookPcPlusTd: return "PC+ TD";
    case kBookQmodem: return "Qmodem";
    case kBookBoyan: return "Boyan";
    case kBookProcomm: return "Procomm";
    case kBookQmodem50: return "Qmodem50";
    case kBookProcommPlus: return "Procomm+";
    case kBookNative: return "Kestrune";
    default: return "";
  }
}

void EntrySetText(char* field, size_t size, const std::string& text) {
  if (size == 0) return;
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

std::string EntryText(const char* field, size_t size) {
  const char* end = static_cast<const char*>(std::memchr(field, 0, size));
  return std::string(field, end ? static_cast<size_t>(end - field) : size);
}

void BookTerminateTexts(PhoneEntry& entry) {
  entry.name[sizeof entry.name - 1] = 0;
  entry.number[sizeof entry.number - 1] = 0;
  entry.password[sizeof entry.password - 1] = 0;
  entry.script[sizeof entry.script - 1] = 0;
  entry.last_call[sizeof entry.last_call - 1] = 0;
  entry.info_file[sizeof entry.info_file - 1] = 0;
}

void BookBlankEntry(PhoneEntry& entry) {
  std::memset(&entry, 0, sizeof entry);
  entry.speed = gConfig.Line.Speed;
  entry.data_bits = static_cast<uint8_t>(gConfig.Line.DataBits);
  entry.parity = static_cast<uint8_t>(gConfig.Line.Parity);
  entry.stop_bits = static_cast<uint8_t>(gConfig.Line.StopBits);
  int emulation = gConfig.Options.Emulation;
  if (emulation < 0 || emulation >= kEmulationCount) emulation = 0;
  entry.emulation = EmulationTable.names[emulation][0];
  entry.protocol = 'X';
  entry.changed = 1;
}

void BookClearStore(PhoneBook& book) {
  std::memset(book.header, 0, sizeof book.header);
  for (PhoneEntry& entry : book.entries) {
    BookBlankEntry(entry);
    entry.changed = 0;
  }
}

std::vector<uint8_t> BookNativeImage(const PhoneBook& book) {
  std::vector<uint8_t> image(kNativeBookSize);
  std::memcpy(image.data(), book.header, kPhoneHeaderSize);
  for (int i = 0; i < kPhoneSlots; ++i) {
    PhoneEntry entry = book.entries[i];
    entry.changed = 0;
    std::memcpy(image.data() + kPhoneHeaderSize + i * sizeof(PhoneEntry), &entry, sizeof entry);
  }
  return image;
}

void BookClearAll() { BookClearStore(gPhoneBook); }

void BookBlankSlot(int index) {
  if (index < 0 || index >= kPhoneSlots) return;
  BookBlankEntry(gPhoneBook.entries[index]);
}

bool BookSlotBlank(const PhoneEntry& entry) { return entry.name[0] == 0 && entry.number[0] == 0; }

bool BookFindNumber(const char* text) {
  if (!text) return false;
  for (const PhoneEntry& entry : gPhoneBook.entries) {
    if (ENTRY_TEXT(entry.number).find(text) != std::string::npos) return true;
  }
  return false;
}

int BookAddEntry(const char* name, const char* number) {
  for (int i = 0; i <= gPhoneBook.lastSlot; ++i) {
    PhoneEntry& entry = gPhoneBook.entries[i];
    if (!BookSlotBlank(entry)) continue;
    BookBlankEntry(entry);
    ENTRY_SET_TEXT(entry.name, name ? name : "");
    ENTRY_SET_TEXT(entry.number, number ? number : "");
    entry.changed = 0;  // the entry editor that follows sets it
    return i;
  }
  return -1;
}

bool BookInsertBlank(int index) {
  PhoneBook& book = gPhoneBook;
  if (index < 0 || index > book.lastSlot) return false;
  if (!BookSlotBlank(book.entries[book.lastSlot])) return false;
  for (int i = book.lastSlot; i > index; --i) {
    book.entries[i] = book.entries[i - 1];
    book.entries[i].changed = 1;
  }
  BookBlankSlot(index);
  return true;
}

namespace {

// Removes one slot: the later slots up to the last slot index move up one
// place together with their marks, and the last slot becomes blank and
// unmarked.
void RemoveSlot(int index) {
  PhoneBook& book = gPhoneBook;
  for (int i = index; i < book.lastSlot; ++i) {
    book.entries[i] = book.entries[i + 1];
    book.entries[i].changed = 1;
    book.marks[i] = book.marks[i + 1];
  }
  BookBlankSlot(book.lastSlot);
  book.marks[book.lastSlot] = kUnmarked;
}

// Names compared character by character in upper case; empty names are
// equal to each other and come after every other name.
int CompareNames(const PhoneEntry& a, const PhoneEntry& b, bool reverse, bool* aLast, bool* bLast) {
  *aLast = a.name[0] == 0;
  *bLast = b.name[0] == 0;
  if (*aLast || *bLast) return 0;
  for (size_t i = 0; i < sizeof a.name; ++i) {
    int ca = std::toupper(static_cast<unsigned char>(a.name[i]));
    int cb = std::toupper(static_cast<unsigned char>(b.name[i]));
    if (ca != cb) return reverse ? cb - ca : ca - cb;
    if (ca == 0) break;
  }
  return 0;
}

}  // namespace

void BookEraseMarked(int start, const std::function<bool(int slot, bool removing)>& ask) {
  PhoneBook& book = gPhoneBook;
  int slots = book.lastSlot + 1;
  if (start < 0 || start >= slots) start = 0;

  // First pass: marked entries that hold something may be blanked.
  for (int step = 0; step < slots; ++step) {
    int slot = (start + step) % slots;
    if (book.marks[slot] == kUnmarked || BookSlotBlank(book.entries[slot])) continue;
    if (ask(slot, false)) BookBlankSlot(slot);
  }
  // Second pass: marked blank slots may be removed; after a removal the same
  // position holds the next slot and is looked at again.  Every removal takes
  // one mark out of the book, so the pass ends.
  for (int step = 0; step < slots;) {
    int slot = (start + step) % slots;
    if (book.marks[slot] != kUnmarked && BookSlotBlank(book.entries[slot]) && ask(slot, true)) {
      RemoveSlot(slot);
      continue;
    }
    ++step;
  }
}

void BookCompress() {
  for (int i = gPhoneBook.lastSlot; i >= 0; --i) {
    if (BookSlotBlank(gPhoneBook.entries[i])) RemoveSlot(i);
  }
}

void BookSort(int order) {
  if (order != kSortNameAZ && order != kSortNameZA && order != kSortCalls) return;
  PhoneEntry* begin = gPhoneBook.entries;
  PhoneEntry* end = begin + kPhoneSlots;
  for (PhoneEntry* e = begin; e != end; ++e) e->changed = 1;
  // A stable sort keeps the blank slots behind a Procomm directory's last
  // slot behind every slot of the directory, so none of its entries moves
  // out of the part that is saved.
  if (order == kSortCalls) {
    std::stable_sort(begin, end, [](const PhoneEntry& a, const PhoneEntry& b) {
      return a.total_calls > b.total_calls;
    });
    return;
  }
  bool reverse = order == kSortNameZA;
  std::stable_sort(begin, end, [reverse](const PhoneEntry& a, const PhoneEntry& b) {
    bool aLast, bLast;
    int c = CompareNames(a, b, reverse, &aLast, &bLast);
    if (aLast || bLast) return !aLast && bLast;
    return c < 0;
  });
}

bool BookExchangeMarked() {
  PhoneBook& book = gPhoneBook;
  int found[2] = {-1, -1};
  int count = 0;
  for (int i = 0; i < kPhoneSlots; ++i) {
    if (book.marks[i] == kUnmarked) continue;
    if (count < 2) found[count] = i;
    ++count;
  }
  if (count != 2) return false;
  std::swap(book.entries[found[0]], book.entries[found[1]]);
  book.entries[found[0]].changed = 1;
  book.entries[found[1]].changed = 1;
  return true;
}

std::string BookDialCode(char letter) {
  int c = std::toupper(static_cast<unsigned char>(letter));
  if (c < 'A' || c > 'J') return "";
  return EntryText(gPhoneBook.header + (c - 'A') * kDialCodeSize, kDialCodeSize);
}

void BookSetDialCode(char letter, const std::string& text) {
  int c = std::toupper(static_cast<unsigned char>(letter));
  if (c < 'A' || c > 'J') return;
  // At most 30 characters; the rest of the 32 bytes is zero.
  EntrySetText(gPhoneBook.header + (c - 'A') * kDialCodeSize, kDialCodeSize, text.substr(0, 30));
}
