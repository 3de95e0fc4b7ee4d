#pragma once
// The user's private runtime folder, for small per-session files such as
// instance locks.

#include <QString>

namespace platform {

// Where a private folder could not be had: the folder that was tried, and
// why (an errno value, or one of the causes of FileErrors.h; its text is
// FileErrorText(error)).
struct RuntimeDirFailure {
    QString folder;
    int error = 0;
};

// $XDG_RUNTIME_DIR when it is an absolute path of a real directory (not a
// symbolic link) owned by this user and closed to others. Otherwise a
// folder "velor41tft-<uid>" in the system's temporary folder ($TMPDIR, or
// /tmp; a relative $TMPDIR is taken from the current folder), created with
// mode 0700 when missing, and used only when it is a real directory owned
// by this user (its mode is then narrowed to 0700). Empty when neither can
// be had; failure (when given) then names the folder in the temporary
// folder that was tried, and why it could not be had.
QString userRuntimeDir(RuntimeDirFailure *failure = nullptr);

// A private subfolder of userRuntimeDir(), created with mode 0700 when
// missing and checked like it. Empty on failure; failure (when given) then
// names the folder that was tried (this subfolder, or the runtime folder
// when that could not be had) and why. The name must be a single path
// component.
QString runtimeSubDir(const QString &name, RuntimeDirFailure *failure = nullptr);

} // namespace platform
