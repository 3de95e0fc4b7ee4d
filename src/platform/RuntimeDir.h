#pragma once
// The user's private runtime folder, for small per-session files such as
// instance locks.

#include <QString>

namespace platform {

// $XDG_RUNTIME_DIR when it is an absolute path of a real directory (not a
// symbolic link) owned by this user and closed to others. Otherwise a
// folder "velor41tft-<uid>" in the system's temporary folder, created with
// mode 0700 when missing, and used only when it is a real directory owned
// by this user (its mode is then narrowed to 0700). Empty when neither can
// be had.
QString userRuntimeDir();

// A private subfolder of userRuntimeDir(), created with mode 0700 when
// missing and checked like it. Empty on failure. The name must be a single
// path component.
QString runtimeSubDir(const QString &name);

} // namespace platform
