/*
 * Opens and reads host files through host_open_file_at, always relative to an opened folder
 * descriptor. open_file_by_path opens the folder before the last slash with a plain open, then
 * opens the last component inside it and closes the folder again. read_whole_file builds on that,
 * while read_whole_file_at starts from a folder the caller already holds. Every failure becomes
 * "name: system reason".
 */
#include "app/runtime_root/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/host_files.h"

namespace {

QString system_reason(const QString& name, int code) {
    return name + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

}  // namespace

bool open_file_by_path(const QString& path, int* fd, struct stat* status, QString* error) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For example, "a.zip" opens ".", "/a.zip" opens "/" and "/x/a.zip" opens "/x"; mid(slash + 1)
    // gives "a.zip" each time, with slash -1, 0 or 2.
    const QString folder = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : path.left(slash);
    const int dirFd = open(folder.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        *error = system_reason(path, errno);
        return false;
    }
    const int opened =
        host_open_file_at(dirFd, path.mid(slash + 1).toUtf8().constData(), O_RDONLY, nullptr, fd, status);
    host_close(dirFd);
    if (opened == kHostOpened) return true;
    *error = system_reason(path, opened == kHostMissing ? ENOENT : opened == kHostWrongKind ? EINVAL : EIO);
    return false;
}

bool read_open_file(int fd, qint64 size, const QString& name, QByteArray* out, QString* error) {
    out->resize(static_cast<qsizetype>(size));
    const long long got =
        host_pread_upto(fd, reinterpret_cast<uint8_t*>(out->data()), static_cast<size_t>(size), 0);
    // A short count, such as from a file that shrank after its status was taken, is reported as
    // EIO.
    if (got == size) return true;
    *error = system_reason(name, got < 0 ? errno : EIO);
    return false;
}

bool read_whole_file_at(int dirFd, const QString& name, qint64 maxBytes, QByteArray* out, QString* error) {
    int fd = -1;
    struct stat status {};
    const int opened = host_open_file_at(dirFd, name.toUtf8().constData(), O_RDONLY, nullptr, &fd, &status);
    if (opened != kHostOpened) {
        *error = system_reason(name, opened == kHostMissing     ? ENOENT
                                     : opened == kHostWrongKind ? EINVAL
                                                                : EIO);
        return false;
    }
    // A file over maxBytes is refused with EFBIG before any buffer is sized, and fd is closed on
    // both branches.
    const bool read = status.st_size <= maxBytes ? read_open_file(fd, status.st_size, name, out, error)
                                                 : (*error = system_reason(name, EFBIG), false);
    host_close(fd);
    return read;
}

bool read_whole_file(const QString& path, qint64 maxBytes, QByteArray* out, QString* error) {
    int fd = -1;
    struct stat status {};
    if (!open_file_by_path(path, &fd, &status, error)) return false;
    const bool read = status.st_size <= maxBytes ? read_open_file(fd, status.st_size, path, out, error)
                                                 : (*error = system_reason(path, EFBIG), false);
    host_close(fd);
    return read;
}
