// Wiring of the window and its reader thread.
#include "xferwin/xfer_window.h"

#include "xferwin/xfer_reader.h"

XferWindow::XferWindow(const QString& socketPath) : reader_(new HandleXfer(socketPath)) {
  thread_.setObjectName("HandleXfer");
  reader_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::started, reader_, &HandleXfer::Start);
  QObject::connect(&thread_, &QThread::finished, reader_, &QObject::deleteLater);
  const auto queued = Qt::QueuedConnection;
  QObject::connect(reader_, &HandleXfer::Percent, &dialog_, &XferDlgProc::ShowPercent, queued);
  QObject::connect(reader_, &HandleXfer::FileName, &dialog_, &XferDlgProc::ShowFileName, queued);
  QObject::connect(reader_, &HandleXfer::Bytes, &dialog_, &XferDlgProc::ShowBytes, queued);
  QObject::connect(reader_, &HandleXfer::Time, &dialog_, &XferDlgProc::ShowTime, queued);
  QObject::connect(reader_, &HandleXfer::Message, &dialog_, &XferDlgProc::ShowMessage, queued);
  QObject::connect(reader_, &HandleXfer::Title, &dialog_, &XferDlgProc::ShowTitle, queued);
  QObject::connect(reader_, &HandleXfer::Clear, &dialog_, &XferDlgProc::ClearAll, queued);
  thread_.start();
}

XferWindow::~XferWindow() { Stop(); }

void XferWindow::Stop() {
  thread_.quit();
  thread_.wait();
}
