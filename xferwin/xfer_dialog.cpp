// The transfer status window and what its slots show.
#include "xferwin/xfer_dialog.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <algorithm>

#include "xferwin/xfer_records.h"

namespace {

// The dialog's size in dialog units.
constexpr int kDialogW = 215, kDialogH = 88;

}  // namespace

XferDlgProc::XferDlgProc(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("xferDialog");
  QFont font("Helvetica");
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(10);
  setFont(font);
  const QFontMetrics metrics(font);
  unitX4_ = std::max(1, metrics.averageCharWidth());
  unitY8_ = std::max(1, metrics.height());
  setWindowTitle(kXferTitle);
  setFixedSize(DialogRect(0, 0, kDialogW, kDialogH).size());

  // The group boxes' titles sit on their top line, which runs half a line
  // below the box's top edge, so that the texts inside keep their rows.
  setStyleSheet(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }");
  // The group boxes first, so that the texts placed over them stay on top.
  auto* transfer = new QGroupBox("Transfer", this);
  transfer->setGeometry(DialogRect(7, 26, 201, 58));
  auto* errors = new QGroupBox("Errors", this);
  errors->setGeometry(DialogRect(7, 5, 201, 18));

  progress_ = new QSlider(Qt::Horizontal, this);
  progress_->setObjectName("progress");
  progress_->setRange(0, 100);
  progress_->setTickPosition(QSlider::TicksBelow);
  progress_->setTickInterval(10);
  // Shown, never moved by hand: no mouse, no keys.
  progress_->setAttribute(Qt::WA_TransparentForMouseEvents);
  progress_->setFocusPolicy(Qt::NoFocus);
  QRect slider = DialogRect(29, 56, 158, 8);
  // The slider with its ticks needs more than 8 units of this font: it keeps
  // its middle and grows to the height it needs.
  const int need = progress_->sizeHint().height();
  if (slider.height() < need) slider.adjust(0, -(need - slider.height()) / 2, 0, need - slider.height() - (need - slider.height()) / 2);
  progress_->setGeometry(slider);

  fileName_ = Text("fileName", 19, 67, 178, 8);
  bytes_ = Text("bytes", 20, 39, 178, 8);
  time_ = Text("time", 19, 30, 178, 7);
  message_ = Text("message", 19, 9, 179, 6, kXferNoErrors);
}

QRect XferDlgProc::DialogRect(int x, int y, int w, int h) const {
  // Each edge is mapped on its own, so that neighbours meet without gaps.
  const int left = x * unitX4_ / 4, right = (x + w) * unitX4_ / 4;
  const int top = (kDialogH - y - h) * unitY8_ / 8, bottom = (kDialogH - y) * unitY8_ / 8;
  return QRect(left, top, right - left, bottom - top);
}

QLabel* XferDlgProc::Text(const char* name, int x, int y, int w, int h, const QString& text) {
  auto* label = new QLabel(text, this);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  QRect r = DialogRect(x, y, w, h);
  // A text row lower than a line of the font keeps its middle and gets the
  // line's height, so that the letters are not cut.
  const int line = QFontMetrics(font()).height();
  if (r.height() < line) r.adjust(0, -(line - r.height()) / 2, 0, line - r.height() - (line - r.height()) / 2);
  label->setGeometry(r);
  return label;
}

void XferDlgProc::Deliver(const XferPost& p) {
  const QString text = QString::fromUtf8(p.text.data(), static_cast<qsizetype>(p.text.size()));
  switch (p.msg) {
    case XferMsg::Percent: ShowPercent(p.percent); break;
    case XferMsg::FileName: ShowFileName(text); break;
    case XferMsg::Bytes: ShowBytes(text); break;
    case XferMsg::Time: ShowTime(text); break;
    case XferMsg::Message: ShowMessage(text); break;
    case XferMsg::Title: ShowTitle(text); break;
    case XferMsg::Clear: ClearAll(); break;
  }
}

void XferDlgProc::ShowPercent(qint64 percent) {
  progress_->setValue(static_cast<int>(std::clamp<qint64>(percent, 0, 100)));
}
void XferDlgProc::ShowFileName(const QString& text) { fileName_->setText(text); }
void XferDlgProc::ShowBytes(const QString& text) { bytes_->setText(text); }
void XferDlgProc::ShowTime(const QString& text) { time_->setText(text); }
void XferDlgProc::ShowMessage(const QString& text) { message_->setText(text); }
void XferDlgProc::ShowTitle(const QString& text) { setWindowTitle(text); }

void XferDlgProc::ClearAll() {
  fileName_->clear();
  progress_->setValue(0);
  bytes_->clear();
  time_->clear();
  message_->clear();
  setWindowTitle(QString());
}
