// The phone book file: loading any known kind into the store, saving the
// changed slots back in the file's own layout, new books, the undo, the save
// under a new native name and the conversion of Telix directories.
//
// Every save builds the file's new bytes in memory from its current bytes
// and replaces the file whole, so a crash or a full disk leaves either the
// old book or the new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "config/config.h"
#include "dialer/foreign_directory.h"
#include "dialer/phone_book.h"
#include "platform/file_names.h"
#include "platform/file_save.h"

namespace {

// Asks for the name of the native book a Telix directory becomes.
bool (*gConversionNameAsker)(std::string* name) = nullptr;

enum class ReadResult { Ok, Missing, Failed };

// The whole file; Missing when there is no such file.
ReadResult ReadBookFile(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ReadResult::Failed;
  }
  uint8_t buffer[16384];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    bytes->insert(bytes->end(), buffer, buffer + n);
  }
  close(fd);
  return ReadResult::Ok;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string ConfiguredBookName() { return CONFIG_TEXT(gConfig.Options.PhoneFile); }

bool NameFitsConfig(const std::string& name) {
  return !name.empty() && name.size() < sizeof gConfig.Options.PhoneFile;
}

int WriteImage(const std::string& path, const std::vector<uint8_t>& image) {
  return FileSaveWhole(path, image.data(), image.size());
}

// The native bytes of the book over the file's current bytes: the header
// and every changed slot (with its flag cleared in the file).
void PatchNativeImage(const PhoneBook& book, std::vector<uint8_t>& image) {
  std::memcpy(image.data(), book.header, kPhoneHeaderSize);
  for (int i = 0; i < kPhoneSlots; ++i) {
    if (book.entries[i].changed != 1) continue;
    PhoneEntry entry = book.entries[i];
    entry.changed = 0;
    std::memcpy(image.data() + kPhoneHeaderSize + i * sizeof(PhoneEntry), &entry, sizeof entry);
  }
}

void ClearChangedFlags(PhoneBook& book) {
  for (PhoneEntry& entry : book.entries) {
    if (entry.changed == 1) entry.changed = 0;
  }
}

// The highlighted and the selected entry stay inside the book.
void KeepPositionsInside(PhoneBook& book) {
  if (book.current < 0 || book.current > book.lastSlot) book.current = 0;
  if (book.selected < 0 || book.selected > book.lastSlot) book.selected = 0;
}

// A new book: every slot blank but slot 0, which holds the maker's support
// system.
void FillNewBook(PhoneBook& book) {
  BookClearStore(book);
  PhoneEntry& support = book.entries[0];
  BookBlankEntry(support);
  ENTRY_SET_TEXT(support.name, "Kestrune Support BBS");
  ENTRY_SET_TEXT(support.number, "bbs.kestrune.example:23");
  support.data_bits = 8;
  support.parity = 0;
  support.stop_bits = 1;
  support.duplex = 0;
  support.emulation = 'V';
  support.changed = 0;  // it is in the file
}

// A Telix directory becomes a new native book under a name the user gives;
// that book then replaces the current one.
int ConvertTelix(const std::vector<uint8_t>& bytes) {
  if (!gConversionNameAsker) return -1;
  std::string name = "TLX2KR";
  if (!gConversionNameAsker(&name) || !NameFitsConfig(name)) return -1;
  if (gPhoneBook.exists) BookRelease();
  BookClearAll();
  TelixConvert(bytes, gPhoneBook);
  if (WriteImage(BookPath(name), BookNativeImage(gPhoneBook)) != 0) return -1;
  // The converted entries are all in the new file; the Telix file is not
  // written.
  gPhoneBook.exists = false;
  CONFIG_SET_TEXT(gConfig.Options.PhoneFile, name);
  return BookLoad(name);
}

}  // namespace

std::string BookPath(const std::string& fileName) {
  if (fileName.find('/') != std::string::npos) return fileName;
  if (FileExistsNoCase("", fileName)) return FindFileNoCase("", fileName);
  // A new book is created in upper case, as the program's own files are.
  std::string upper = fileName;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return FindFileNoCase("", upper);
}

void BookSetConversionNameAsker(bool (*ask)(std::string* name)) { gConversionNameAsker = ask; }

int BookCreateNew(const std::string& fileName) {
  FillNewBook(gPhoneBook);
  if (WriteImage(BookPath(fileName), BookNativeImage(gPhoneBook)) != 0) return -1;
  gPhoneBook.kind = kBookNative;
  gPhoneBook.lastSlot = kPhoneSlots - 1;
  gPhoneBook.exists = true;
  KeepPositionsInside(gPhoneBook);
  return 0;
}

int BookLoad(const std::string& fileName) {
  std::string path = BookPath(fileName);
  std::vector<uint8_t> bytes;
  switch (ReadBookFile(path, &bytes)) {
    case ReadResult::Ok: break;
    case ReadResult::Failed: return -1;
    case ReadResult::Missing: {
      // The new file is made first; the store changes only once it exists.
      auto fresh = std::make_unique<PhoneBook>();
      FillNewBook(*fresh);
      bytes = BookNativeImage(*fresh);
      if (WriteImage(path, bytes) != 0) return -1;
      break;
    }
  }

  int kind = BookKindFromSize(bytes.size());
  PhoneBook& book = gPhoneBook;
  switch (kind) {
    case kBookUnknown: return kBookUnknown;
    case kBookTelix: return ConvertTelix(bytes);
    case kBookNative:
      std::memcpy(book.header, bytes.data(), kPhoneHeaderSize);
      std::memcpy(book.entries, bytes.data() + kPhoneHeaderSize, sizeof book.entries);
      for (PhoneEntry& entry : book.entries) BookTerminateTexts(entry);
      book.lastSlot = kPhoneSlots - 1;
      break;
    default:
      // Fields a foreign layout does not carry keep their blank values.
      BookClearAll();
      ForeignLoad(kind, bytes, path, book);
      break;
  }
  book.kind = kind;
  book.exists = true;
  KeepPositionsInside(book);
  return kind;
}

int BookSave(const std::string& fileName) {
  PhoneBook& book = gPhoneBook;
  if (!book.exists) return -1;
  std::string path = BookPath(fileName);
  std::vector<uint8_t> bytes;
  switch (ReadBookFile(path, &bytes)) {
    case ReadResult::Ok: break;
    case ReadResult::Failed: return -1;
    case ReadResult::Missing:
      // A native book whose file went away is written whole from memory; a
      // foreign directory cannot be made anew.
      if (book.kind != kBookNative) return -1;
      if (WriteImage(path, BookNativeImage(book)) != 0) return -1;
      ClearChangedFlags(book);
      return 0;
  }
  // A file that is no longer of the book's kind is not written over.
  if (BookKindFromSize(bytes.size()) != book.kind) return -1;

  std::vector<uint8_t> image;
  uint8_t flags[kPhoneSlots];
  for (int i = 0; i < kPhoneSlots; ++i) flags[i] = book.entries[i].changed;
  if (book.kind == kBookNative) {
    image = bytes;
    PatchNativeImage(book, image);
    ClearChangedFlags(book);
  } else {
    image = ForeignSave(book.kind, bytes, path, book);
  }
  if (image != bytes && WriteImage(path, image) != 0) {
    // Nothing reached the file: the slots are still to be written.
    for (int i = 0; i < kPhoneSlots; ++i) book.entries[i].changed = flags[i];
    return -1;
  }
  return 0;
}

void BookRelease() {
  if (!gPhoneBook.exists) return;
  BookSave(ConfiguredBookName());
  gPhoneBook.exists = false;
}

int BookSaveAsNative(const std::string& newName) {
  if (!NameFitsConfig(newName)) return -1;
  std::string path = BookPath(newName);
  if (FileExists(path)) return -1;
  if (WriteImage(path, BookNativeImage(gPhoneBook)) != 0) return -1;
  BookRelease();
  CONFIG_SET_TEXT(gConfig.Options.PhoneFile, newName);
  return BookLoad(newName) == kBookNative ? 0 : -1;
}

int BookUndo() {
  BookClearAll();
  return BookLoad(ConfiguredBookName());
}
