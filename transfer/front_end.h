// The transfer front end: the protocol table's built-in entries, the receive
// and send menus, the file prompts, auto-receive, the calls into the
// protocol engines over the port with the progress window, and the resume
// question.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a protocol entry's command runs.
enum class ProtocolKind { XmodemChecksum, XmodemCrc, Xmodem1k, Ymodem, Zmodem, Ascii, Message, External };

ProtocolKind ProtocolKindOf(const char* command);

struct TransferFrontEnd {
  std::string defaultFileName;  // picked from the screen, up to 12 characters
  std::string scriptPath;       // set by a script for one receive or send
  char autoLine[81] = {};
  int autoLength = 0;
  // Where the last run of '*' in the line began on the screen: a header
  // that starts an auto-receive is erased from there.
  int padColumn = 0, padRow = 0;
  // An auto-receive ran: the bytes the display thread took from the queue
  // with the trigger are the protocol's, not text.
  bool autoReceiveRan = false;
};

extern TransferFrontEnd gTransfer;

// What the transfers need of the terminal session, installed by the core at
// start-up.  priorities(true) before a transfer and priorities(false) after
// it let the terminal's other threads give up the processor meanwhile.
// handOver is called by the display thread when the received data asks for
// automatic downloads: from its return on the display thread takes no more
// received bytes, and the command thread runs `downloads` with the terminal
// paused, then lets the terminal go on.  Without handOver the data starts
// no download.
void TransferSetSessionHooks(void (*priorities)(bool transferring),
                             void (*handOver)(std::function<void()> downloads));

// At each start: adds the built-in entries (Zmodem, the Xmodem variants,
// Ymodem, Ascii), then those of the protocol programs found and of the
// descriptor files, each that the protocol table lacks by name, without
// touching other entries, and sets the built-in Zmodem entry's auto-receive
// string from the auto-download setting.
void ProtocolTableBuildDefaults();
// Entries in use (the table ends at the first empty name).
int ProtocolCount();

// 0 when the transfer succeeded, 1 when it failed or was abandoned.
int ReceiveFiles(int entry);
int SendFiles(int entry);
void ReceiveMenu();
void SendMenu();
// Fed with every received character; hands it back unchanged.
uint8_t AutoReceiveScan(uint8_t ch);
// The same for a run of characters holding no line end and no '*'.
void AutoReceiveScanRun(const uint8_t* run, size_t n);
// True once after an auto-receive ran: the rest of the received batch that
// held its trigger belongs to the protocol and is not shown.
bool AutoReceiveTookOver();
void SelectProtocolByHotkey(char hotkey);
void SignalTransferEnd();
std::string FindNameOnScreen();

// Asks whether a partial download of name should be continued: a pop-up
// read with Y or N from the keyboard (Enter is yes).
bool AskResume(const std::string& name);

