// Host folders of the run: the data folder and the reports folder made with
// their parents, and report files (pictures as PNG) written atomically.
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QImage>
#include <QString>

// Makes `path` and every missing parent. With `forceMode`, each folder made
// gets exactly `mode` (whatever the umask); existing folders keep theirs.
// Each folder made is synchronised into its parent, so it outlasts a power loss.
// False when a folder cannot be made or the path is not a folder, with the
// folder and the system's reason in *reason when given.
bool make_folder_path(const QString& path, mode_t mode, bool forceMode, QString* reason = nullptr);

// "<path>: <the system's text for error>"; a link that a no-follow open
// refused is named as the link it is, and a link to a missing target as such.
QString path_error(const QString& path, int error);

// A failure message with its cause on a line of its own below it, when the
// cause is known; the message's first line stays as it is.
QString with_cause(const QString& message, const QString& cause);

// Removes the atomic writer's leftover temporary files (of a run killed in
// mid-write) from the data folder `dataFd` and its "Levels" folder. Only
// while the data folder's lock is held.
void remove_write_leftovers(int dataFd);

// Writes `bytes` as `name` in the folder `folder` through the atomic-replace
// helper (mode 0644). False when anything fails.
bool write_report_file(const QString& folder, const QString& name, const QByteArray& bytes);

// The failure of a verification run whose report or capture `name` it had
// to write and did not.
QString report_not_written(const QString& name);

// The picture as PNG bytes; empty when it cannot be encoded.
QByteArray png_bytes(const QImage& image);
