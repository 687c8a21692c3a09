/*
 * Builds message captions and shows modal message boxes. Both public show functions go through one
 * helper, which runs a box with a single OK button and returns once it is closed.
 */
#include "install/messages.h"

#include <QMessageBox>

namespace orvena {

namespace {

void Show(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("message263"));
  box.exec();
}

}  // namespace

QString MessageCaption(const char* word, int number) {
  // The number is zero-padded to at least two digits: "Fehlermeldung" with 7 gives "Fehlermeldung
  // 07:", and a three-digit number is not cut.
  return QStringLiteral("%1 %2:").arg(QLatin1String(word)).arg(number, 2, 10, QLatin1Char('0'));
}

void ShowError(QWidget* parent, const QString& caption, const QString& text) {
  Show(parent, QMessageBox::Critical, caption, text);
}

void ShowNotice(QWidget* parent, const QString& caption, const QString& text) {
  Show(parent, QMessageBox::Information, caption, text);
}

}  // namespace orvena
