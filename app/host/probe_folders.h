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
// False when a folder cannot be made or the path is not a folder.
bool make_folder_path(const QString& path, mode_t mode, bool forceMode);

// Removes the atomic writer's leftover temporary files (of a run killed in
// mid-write) from the data folder `dataFd`, its "Levels" folder and the
// reports folder `reports`. Only while the data folder's lock is held.
void remove_write_leftovers(int dataFd, const QString& reports);

// Writes `bytes` as `name` in the folder `folder` through the atomic-replace
// helper (mode 0644). False when anything fails.
bool write_report_file(const QString& folder, const QString& name, const QByteArray& bytes);

// The picture as PNG bytes; empty when it cannot be encoded.
QByteArray png_bytes(const QImage& image);
