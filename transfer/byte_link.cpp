// The byte link's shared part: the events it carries and the bytes handed
// back to the terminal.
#include "transfer/byte_link.h"

namespace {

// The events of a link that reports to nobody.
TransferEvents& NoEvents() {
  static TransferEvents none;
  return none;
}

}  // namespace

ByteLink::ByteLink(TransferEvents* events) : events_(events ? events : &NoEvents()) {}

void ByteLink::HandBack(const std::string& bytes) {
  std::string rest = bytes;
  if (Holding()) rest.append(reinterpret_cast<const char*>(held_), static_cast<size_t>(heldEnd_ - held_));
  DropHeld();
  if (!rest.empty()) PassOn(rest);
}
