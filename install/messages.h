// The installer's message boxes: a caption of a word, a two-digit number and
// a colon, the text, an OK button and the error icon.
#pragma once

#include <QString>

class QWidget;

namespace orvena {

inline constexpr const char* kFailure = "Fehlermeldung";
inline constexpr const char* kInputError = "Eingabefehler";

// "Fehlermeldung 07:" and the like.
QString MessageCaption(const char* word, int number);

// Shows a modal error box and returns when it is closed.
void ShowError(QWidget* parent, const QString& caption, const QString& text);

// Shows a modal information box (the disk change request).
void ShowNotice(QWidget* parent, const QString& caption, const QString& text);

}  // namespace orvena
