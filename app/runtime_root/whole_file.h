// Whole-file reads of the host side, done like the runtime's: the file opened
// relative to its folder, never through a link, non-blocking, kept only when
// it is a regular file, and its size checked before anything is read.
#pragma once

#include <QByteArray>
#include <QString>

struct stat;

// Reads `name` in `dirFd` whole when it holds at most `maxBytes`. False with
// `error` describing the failure (the file's name and the system's reason).
bool read_whole_file_at(int dirFd, const QString& name, qint64 maxBytes, QByteArray* out, QString* error);

// Opens the regular file at `path` read-only: its folder is opened first
// (links in the folder's own path are followed, as for any path the user
// gives), then the file in it. `status` receives the open file's status.
bool open_file_by_path(const QString& path, int* fd, struct stat* status, QString* error);

// Reads `size` bytes of the open file `fd` from its start. False with `error`
// naming `name` when the file is shorter or the read fails.
bool read_open_file(int fd, qint64 size, const QString& name, QByteArray* out, QString* error);

// The same as read_whole_file_at for a path: its folder is opened first (links in the folder's own
// path are followed, as for any path the user gives), then the file in it.
bool read_whole_file(const QString& path, qint64 maxBytes, QByteArray* out, QString* error);
