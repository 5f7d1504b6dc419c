// Whole-file reads of the host side, done like the runtime's: the file opened
// relative to its folder, never through a link, non-blocking, kept only when
// it is a regular file, and its size checked before anything is read.
#pragma once

#include <QByteArray>
#include <QString>

// Reads `name` in `dirFd` whole when it holds at most `maxBytes`. False with
// `error` describing the failure (the file's name and the system's reason).
bool read_whole_file_at(int dirFd, const QString& name, qint64 maxBytes, QByteArray* out, QString* error);

// The same for a path: its folder is opened first (links in the folder's own
// path are followed, as for any path the user gives), then the file in it.
bool read_whole_file(const QString& path, qint64 maxBytes, QByteArray* out, QString* error);
