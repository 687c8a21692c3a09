// What a transfer engine reports while it runs and what it asks of the
// program around it: where each file starts and how far it has got, status
// and error lines, lines for the usage log, the resume question, and whether
// the transfer must stop.  Engines reach all of this through the events of
// their byte link (transfer/byte_link.h) and nothing else; inside the
// terminal ProgressEvents (transfer/progress_events.h) shows them in the
// progress window, and tests record them.
#pragma once

#include <string>

enum class TransferDirection { Download, Upload };

// Why a transfer must stop before its end.
enum class TransferStop { None, Escape, CarrierLost };

// How an engine's call ended.  Cancelled: the watchdog stopped it (ESC, a
// lost carrier); the cancel sequence has gone out, the engine's files are
// closed and nothing more was sent.
enum class TransferResult { Complete, Failed, Cancelled };

class TransferEvents {
 public:
  virtual ~TransferEvents() = default;

  // A transfer, or its next file, begins: figures, errors, file name and
  // status start afresh.
  virtual void Begin(TransferDirection /*direction*/) {}
  // The file now being transferred and its size in bytes.
  virtual void FileStart(const std::string& /*name*/, long /*size*/) {}
  // How far the file has got, in bytes (a resumed file counts its kept part).
  virtual void Bytes(long /*count*/) {}
  virtual void Status(const std::string& /*text*/) {}
  // An error line and the number of errors counted so far.
  virtual void Error(const std::string& /*text*/, int /*errorCount*/) {}
  // A line for the usage log.
  virtual void Log(const std::string& /*line*/) {}
  // Whether a partial download of name is continued.  With nobody to ask
  // it is, as when the question is answered with Enter.
  virtual bool AskResume(const std::string& /*name*/) { return true; }
  // The engine's own ESC test at its checkpoints: true, and the key taken,
  // when ESC is the next key.  Other keys stay.
  virtual bool EscPressed() { return false; }
  // The watchdog, asked after each report and while the engine waits for
  // bytes: whether the transfer must stop.  Waiting keys are taken.
  virtual TransferStop Poll() { return TransferStop::None; }
};
