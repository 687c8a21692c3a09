// The status socket reader: connection attempts, reads and what it posts.
#include "xferwin/xfer_reader.h"

#include <QLocalSocket>
#include <QTimer>

HandleXfer::HandleXfer(const QString& socketPath, XferMailbox* window, QObject* parent)
    : QObject(parent), path_(socketPath), window_(window) {}

HandleXfer::~HandleXfer() {
  if (!socket_) return;
  socket_->disconnect(this);
  socket_->abort();
}

void HandleXfer::Start() {
  socket_ = new QLocalSocket(this);
  retry_ = new QTimer(this);
  retry_->setSingleShot(true);
  retry_->setInterval(kRetryMs);
  connect(retry_, &QTimer::timeout, this, &HandleXfer::TryConnect);
  connect(socket_, &QLocalSocket::connected, this, &HandleXfer::Connected);
  connect(socket_, &QLocalSocket::readyRead, this, &HandleXfer::Read);
  connect(socket_, &QLocalSocket::disconnected, this, &HandleXfer::Lost);
  connect(socket_, &QLocalSocket::errorOccurred, this, [this] { connecting_ ? Failed() : Lost(); });
  Post(XferMsg::Clear, "");
  Post(XferMsg::Message, kXferWaiting);
  waitingShown_ = true;
  TryConnect();
}

void HandleXfer::TryConnect() {
  records_.NewConnection();
  waiting_.clear();
  connecting_ = true;
  socket_->connectToServer(path_, QIODevice::ReadOnly);
}

void HandleXfer::Connected() {
  connecting_ = false;
  waitingShown_ = false;
  Post(XferMsg::Message, kXferNoFile);
}

// No server: the window says so (once) and the attempt is made again.
void HandleXfer::Failed() {
  connecting_ = false;
  socket_->abort();
  if (!waitingShown_) Post(XferMsg::Message, kXferWaiting);
  waitingShown_ = true;
  retry_->start();
}

// The server went away: the window keeps what it shows, and the next
// attempt follows a second later.
void HandleXfer::Lost() {
  if (connecting_ || retry_->isActive()) return;
  if (socket_->state() != QLocalSocket::UnconnectedState) socket_->abort();
  retry_->start();
}

void HandleXfer::Read() {
  const QByteArray bytes = socket_->readAll();
  waiting_.append(bytes.constData(), static_cast<size_t>(bytes.size()));
  std::vector<XferPost> posts;
  records_.Take(waiting_, posts);
  window_->Post(posts);
}

void HandleXfer::Post(XferMsg msg, const char* text) { window_->Post({XferPost{msg, 0, text}}); }
