// The learn recorder: writes a script from what the user types against what
// the remote system showed just before.
//
// A step runs from the first received character after the previous step to
// the Enter that ends it.  While nothing has been typed in the step, the last
// characters received are kept in a small ring; the first typed character
// freezes the ring, and Enter turns its contents into the text the script
// waits for (FindKR) before it sends what was typed (SendKR).
//
// Threads: the display thread adds received characters, the command thread
// adds keys, takes the ring on Enter and writes the file.  The ring and the
// typed-since-step flag are shared between the two and kept under one small
// mutex; everything else (the file, the typed and prompt texts) belongs to
// the command thread.  The on/off flag is an atomic, since the status thread
// and the display thread ask it too.
#include "rexx/learn_recorder.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "config/config.h"
#include "core/commands.h"
#include "keys/macro_file.h"
#include "screen/line_edit.h"
#include "screen/menu.h"

namespace {

// The ring of received characters: 25 bytes, of which at most 21 are kept.
constexpr int kRingSize = 25;
constexpr int kRingKeep = 21;
// Characters one step's typed text holds before it is written out.
constexpr size_t kTypedMax = 256;

struct ReceivedRing {
  uint8_t bytes[kRingSize] = {};
  int write = 0;
  int read = 0;
  int count = 0;
  bool typedSinceStep = false;  // the first typed character freezes the ring

  void Clear() { write = read = count = 0; }
  void Add(uint8_t ch) {
    if (count >= kRingKeep) {  // full: the oldest character goes first
      read = (read + 1) % kRingSize;
      --count;
    }
    bytes[write] = ch;
    write = (write + 1) % kRingSize;
    ++count;
  }
  // The contents, oldest first; the ring is emptied.
  std::string Take() {
    std::string out;
    out.reserve(static_cast<size_t>(count));
    for (; count > 0; --count) {
      out += static_cast<char>(bytes[read]);
      read = (read + 1) % kRingSize;
    }
    Clear();
    return out;
  }
};

std::mutex gRingMutex;
ReceivedRing gRing;  // under gRingMutex

std::atomic<bool> gLearning{false};
std::FILE* gLearnFile = nullptr;  // command thread
std::string gTyped;               // command thread
std::string gPrompt;              // command thread

void WriteHeader(std::FILE* f) {
  // Read by value: the record is packed.
  const int emulation = gConfig.Options.Emulation, echo = gConfig.Options.Echo,
            lineFeeds = gConfig.Options.LineFeeds, xonXoff = gConfig.Options.XonXoff,
            bsIsDel = gConfig.Options.BsIsDel;
  std::fprintf(f,
               "/* Kestrune Learned REXX Script File */\n"
               "\n"
               "/* Turn REXX debug tracing off */\n"
               "Trace(Off);\n"
               "\n"
               "/* Set timeout */\n"
               "SetKR(TimeOut,60);\n"
               "\n"
               "/* Set inter-character pacing to 40ms */\n"
               "SetKR(Pacing,40);\n"
               "\n"
               "/* Set emulation and toggles */\n"
               "SetKR(Emulation,%d);\n"
               "SetKR(Echo,%d);\n"
               "SetKR(Linefeeds,%d);\n"
               "SetKR(XonXoff,%d);\n"
               "SetKR(BSIsDel,%d);\n"
               "\n"
               "/* Start Script Session */\n",
               emulation, echo, lineFeeds, xonXoff, bsIsDel);
  std::fflush(f);
}

// One step: the wait for the prompt (when one was seen), the pause and the
// typed text; written at once so that the file follows the user.
void WriteStep() {
  if (!gPrompt.empty()) std::fprintf(gLearnFile, "    ret=FindKR(\"%s\");\n", LearnQuote(gPrompt).c_str());
  std::fprintf(gLearnFile, "    DelayKR(100);\n");
  std::fprintf(gLearnFile, "    SendKR(\"%s\");\n\n", LearnQuote(gTyped).c_str());
  std::fflush(gLearnFile);
  gTyped.clear();
  gPrompt.clear();
}

}  // namespace

std::string LearnQuote(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      out += '^';
      out += static_cast<char>(u + 64);
    } else if (c == '^') {
      out += "^^";
    } else if (c == '"') {
      out += "\"\"";  // a doubled quote is one quote inside a REXX string
    } else {
      out += c;
    }
  }
  return out;
}

void LearnStart(std::FILE* file) {
  if (!file) return;
  if (gLearning.load()) LearnStop();  // a new learn file ends the one open
  WriteHeader(file);
  gTyped.clear();
  gPrompt.clear();
  {
    std::lock_guard<std::mutex> lock(gRingMutex);
    gRing.Clear();
    gRing.typedSinceStep = false;
  }
  // The status line reads the key name only while learning is on, so it is
  // set before learning is switched on (and only when it changed).
  std::string key = MacroKeyForCommand("LEARN SCRIPT");
  if (gCommands.helpKeyLearn != key) gCommands.helpKeyLearn = key;
  gLearnFile = file;
  gLearning.store(true);
}

void LearnStop() {
  if (!gLearning.load()) return;
  gLearning.store(false);
  std::fprintf(gLearnFile, "    Exit\n");
  std::fclose(gLearnFile);
  gLearnFile = nullptr;
  gTyped.clear();
  gPrompt.clear();
  std::lock_guard<std::mutex> lock(gRingMutex);
  gRing.Clear();
  gRing.typedSinceStep = false;
}

bool LearnActive() { return gLearning.load(); }

void LearnRecordReceived(uint8_t ch) {
  if (ch == 0 || !gLearning.load()) return;
  std::lock_guard<std::mutex> lock(gRingMutex);
  if (!gRing.typedSinceStep) gRing.Add(ch);
}

void LearnRecordKey(uint16_t code) {
  if (!gLearning.load()) return;
  char ch = static_cast<char>(code & 0xFF);
  if (ch == 0) return;  // cursor and function keys send nothing to record

  // A step that grew to the limit without an Enter is written as it stands
  // and the typing goes on in the next step, which stays frozen (no new
  // prompt is collected), so nothing typed is lost.
  if (gTyped.size() >= kTypedMax) {
    {
      std::lock_guard<std::mutex> lock(gRingMutex);
      gPrompt = gRing.Take();
    }
    WriteStep();
  }

  gTyped += ch;
  bool stepComplete = ch == '\r';
  {
    std::lock_guard<std::mutex> lock(gRingMutex);
    gRing.typedSinceStep = true;
    if (stepComplete) gPrompt = gRing.Take();
  }
  if (!stepComplete) return;
  WriteStep();
  std::lock_guard<std::mutex> lock(gRingMutex);
  gRing.typedSinceStep = false;
}

void LearnStartFile(const char* name) {
  if (!name || !*name) return;
  std::FILE* f = std::fopen(name, "w+");
  if (f) LearnStart(f);
}

void LearnCommand() {
  if (gLearning.load()) {
    LearnStop();
    return;
  }
  HelpLineShow("\xB1 Type the full script file name to learn               \xB1 ESC to abort script \xB1");
  char name[81] = "";
  std::FILE* f = nullptr;
  // Asked again (with the name as typed, to correct it) until the file can
  // be created; Escape gives up.
  while (!f) {
    if (Prompt(name, "Script to learn", 10) != 0) return;
    if (name[0]) f = std::fopen(name, "w+");
  }
  LearnStart(f);
}
