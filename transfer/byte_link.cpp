// The byte link's shared part: the events it carries, the bytes handed back
// to the terminal, and the plain wait for the far side's answer.
#include "transfer/byte_link.h"

#include <algorithm>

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

void ByteLink::AwaitInput(int ms) {
  for (int waited = 0; waited < ms && !InputWaiting(); waited += 10) Pause(std::min(10, ms - waited));
}
