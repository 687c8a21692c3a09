/*
 * Validates the two directories typed into the installation dialog before anything is written.
 * Each refusal is an InputError carrying a caption and text, and CheckDirectories returns at the
 * first one.
 */
#include "install/path_checks.h"

#include <QDir>
#include <QFileInfo>

#include "install/messages.h"

namespace orvena {

namespace {

// Only a leading '/' counts, so "~/x" and "opt/x" are refused.
bool IsAbsolute(const QString& path) { return path.startsWith(QLatin1Char('/')); }

InputError PathError() {
  return {MessageCaption(kInputError, 5), QStringLiteral("Ungültige Pfadbezeichnung")};
}

InputError DriveError() {
  return {MessageCaption(kInputError, 6), QStringLiteral("Ungültige Laufwerksbezeichnung")};
}

}  // namespace

bool IsRemovableOrRoot(const QString& path) {
  // Cleaning first makes spellings such as "//", "/media/.." and "/mnt/" compare in their clean
  // forms "/", "/" and "/mnt".
  const QString clean = QDir::cleanPath(path);
  if (clean == QLatin1String("/")) return true;
  for (const char* mount : {"/media", "/mnt", "/run/media"}) {
    const QString m = QLatin1String(mount);
    // Matching the mount point plus a slash keeps "/mntdata" from counting as being below "/mnt".
    if (clean == m || clean.startsWith(m + QLatin1Char('/'))) return true;
  }
  return false;
}

std::optional<InputError> CheckDirectories(const QString& target, const QString& dll) {
  if (!IsAbsolute(target)) return PathError();
  if (IsRemovableOrRoot(target)) return DriveError();
  if (!IsAbsolute(dll)) return PathError();
  if (IsRemovableOrRoot(dll)) return DriveError();
  // Only the DLL directory must already exist; the target is created later by OnOk.
  if (!QFileInfo(dll).isDir())
    return InputError{MessageCaption(kInputError, 6), QStringLiteral("Ungültiger DLL-Pfad")};
  return std::nullopt;
}

}  // namespace orvena
