// The checks of the two directories typed into the installation dialog.
#pragma once

#include <QString>
#include <optional>

namespace orvena {

// A refused input: the message box caption and text.
struct InputError {
  QString caption;
  QString text;
};

// True for "/" itself and for paths on the mount points of removable media
// (/media, /mnt, /run/media and anything below them).
bool IsRemovableOrRoot(const QString& path);

// Checks, in this order: the target is absolute; the target is not the root
// or on removable media; the same two for the DLL directory; the DLL
// directory exists.  Returns the first failure, or nothing when all pass.
std::optional<InputError> CheckDirectories(const QString& target, const QString& dll);

}  // namespace orvena
