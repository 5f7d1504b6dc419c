/*
 * Reads a file whole into a byte array through the host file helpers. read_whole_file splits a
 * path into folder and name, opens the folder, and hands both to read_whole_file_at. That function
 * opens the name relative to the folder, checks the size from its status against the limit, and
 * reads exactly that many bytes. Each failure becomes an error naming the file and a system
 * reason.
 */
#include "app/whole_file.h"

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

bool read_whole_file_at(int dirFd, const QString& name, qint64 maxBytes, QByteArray* out, QString* error) {
    const QByteArray encoded = name.toUtf8();
    int fd = -1;
    struct stat status {};
    const int opened = host_open_file_at(dirFd, encoded.constData(), O_RDONLY, nullptr, &fd, &status);
    if (opened != kHostOpened) {
        // Host open results become errno codes so every error reads alike: missing gives ENOENT,
        // wrong kind gives EINVAL, and anything else gives EIO.
        const int code = opened == kHostMissing ? ENOENT : opened == kHostWrongKind ? EINVAL : EIO;
        *error = system_reason(name, code);
        return false;
    }
    bool read = false;
    if (status.st_size > maxBytes) {
        *error = system_reason(name, EFBIG);
    } else {
        out->resize(static_cast<qsizetype>(status.st_size));
        // errno is cleared first, so a failed read that sets none is reported as EIO rather than
        // as a stale reason.
        errno = 0;
        read = host_read_exact(fd, reinterpret_cast<uint8_t*>(out->data()), static_cast<size_t>(out->size()));
        if (!read) *error = system_reason(name, errno != 0 ? errno : EIO);
    }
    host_close(fd);
    return read;
}

bool read_whole_file(const QString& path, qint64 maxBytes, QByteArray* out, QString* error) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "name" gives folder ".", "/name" gives "/", and "a/b/name" gives "a/b". The name passed on
    // is whatever follows the last slash.
    const QString folder = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : path.left(slash);
    const int dirFd = open(folder.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        *error = system_reason(path, errno);
        return false;
    }
    const bool read = read_whole_file_at(dirFd, path.mid(slash + 1), maxBytes, out, error);
    host_close(dirFd);
    return read;
}
