// Fuzz target: arbitrary bytes as a dialing directory of the foreign kind
// the first byte picks (repeated or cut to the kind's size, and once at their
// own size), read into a book and written back with every slot changed, and
// as a Telix directory converted into slots.  The book's texts must stay
// terminated, a save must keep the image's size, and load and save together
// must settle: from the second round on, writing every slot again gives the
// same bytes.  The input repeated over a native book's size also goes through
// the store's own file load and save, which must settle after one round.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config.h"
#include "dialer/foreign_directory.h"
#include "dialer/phone_book.h"
#include "fuzz/fuzz_files.h"

namespace {

// No QMODEM.PRE is found here: the fuzzer needs no files.
const std::string kBookPath = "/nonexistent-kr-phone-book-fuzz/BOOK.DIR";

const int kKinds[] = {kBookOldKr,  kBookPcPlusTd, kBookQmodem,      kBookBoyan,
                      kBookProcomm, kBookQmodem50, kBookProcommPlus};
const size_t kSizes[] = {20920, 15050, 23600, 14000, 6150, 23800, 23050};

bool Prepare() {
  ConfigSetCreationDefaults(0, 25);
  return true;
}

PhoneBook gBook;

bool Terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

void CheckBook(const PhoneBook& book) {
  for (const PhoneEntry& e : book.entries) {
    if (!Terminated(e.name, sizeof e.name) || !Terminated(e.number, sizeof e.number) ||
        !Terminated(e.password, sizeof e.password) || !Terminated(e.script, sizeof e.script) ||
        !Terminated(e.last_call, sizeof e.last_call) || !Terminated(e.info_file, sizeof e.info_file)) {
      __builtin_trap();
    }
  }
}

// Loads the image, writes every record of it back, and returns the new image.
std::vector<uint8_t> Round(int kind, const std::vector<uint8_t>& image) {
  BookClearStore(gBook);
  if (ForeignLoad(kind, image, kBookPath, gBook) != kind) __builtin_trap();
  if (gBook.lastSlot != (kind == kBookProcomm ? 99 : 199)) __builtin_trap();
  CheckBook(gBook);
  for (PhoneEntry& e : gBook.entries) e.changed = 1;
  std::vector<uint8_t> saved = ForeignSave(kind, image, kBookPath, gBook);
  if (saved.size() != image.size()) __builtin_trap();
  return saved;
}

// A first round may still change a record (a text cut to its field's room
// can end in a space that the next load trims); from the second on, a round
// must give back what it was given.
void LoadAndSave(int kind, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> second = Round(kind, Round(kind, image));
  if (Round(kind, second) != second) __builtin_trap();
}

// The native book file KRFON loaded into the store and saved: the texts
// are terminated and the file keeps its size; returns the file's bytes.
std::string NativeLoadAndSave() {
  gPhoneBook = PhoneBook{};
  if (BookLoad("KRFON") != kBookNative) __builtin_trap();
  CheckBook(gPhoneBook);
  if (BookSave("KRFON") != 0) __builtin_trap();
  std::ifstream in(FuzzFilesDir() + "/KRFON", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() != static_cast<size_t>(kNativeBookSize)) __builtin_trap();
  return bytes;
}

// A first save writes the slots the file marked changed (with their texts
// terminated and the flag cleared); a second load and save changes nothing.
void NativeRound(const std::vector<uint8_t>& image) {
  FuzzWriteFile("KRFON", image.data(), image.size());
  std::string first = NativeLoadAndSave();
  if (NativeLoadAndSave() != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  if (size == 0) return 0;
  // The first byte picks the kind; the rest is the file.
  size_t k = data[0] % (sizeof kKinds / sizeof kKinds[0]);
  ++data;
  --size;
  std::vector<uint8_t> input(data, data + size);
  // The input repeated over the kind's size, so that every record and the
  // header get fuzzed bytes; then the input at its own size.
  std::vector<uint8_t> image(kSizes[k], 0);
  for (size_t i = 0; size > 0 && i < image.size(); ++i) image[i] = data[i % size];
  LoadAndSave(kKinds[k], image);
  LoadAndSave(kKinds[k], input);

  std::vector<uint8_t> native(kNativeBookSize, 0);
  for (size_t i = 0; size > 0 && i < native.size(); ++i) native[i] = data[i % size];
  NativeRound(native);

  BookClearStore(gBook);
  int taken = TelixConvert(input, gBook);
  if (taken < 0 || taken > kPhoneSlots) __builtin_trap();
  CheckBook(gBook);
  return 0;
}
