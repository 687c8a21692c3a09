// The transfer status window with its reader thread: the dialog on the
// calling (window) thread, HandleXfer on a thread of its own, and the
// mailbox between them, whose wake-up the window thread's event loop
// watches.  Ending it stops the reader's thread and joins it before the
// dialog and the mailbox go.
#pragma once

#include <QSocketNotifier>
#include <QString>
#include <QThread>

#include "xferwin/xfer_dialog.h"
#include "xferwin/xfer_mailbox.h"

class HandleXfer;

class XferWindow {
 public:
  explicit XferWindow(const QString& socketPath);
  ~XferWindow();
  XferWindow(const XferWindow&) = delete;
  XferWindow& operator=(const XferWindow&) = delete;

  XferDlgProc& dialog() { return dialog_; }
  // Stops the reader thread and waits for it; safe to call more than once.
  void Stop();

 private:
  XferMailbox mailbox_;
  XferDlgProc dialog_;
  QSocketNotifier delivery_;
  QThread thread_;
  HandleXfer* reader_;  // lives on thread_, deleted there when it finishes
};
