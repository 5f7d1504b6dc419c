#include "app/host/probe_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/atomic_replace.h"
#include "platform/durable_folders.h"
#include "platform/host_files.h"
#include "platform/temporary_leftovers.h"

namespace {

// The link at `path` named as what it is, when it is the cause of `error`;
// empty otherwise. A no-follow open of a link fails with ELOOP, or ENOTDIR
// where a folder was asked for. A link whose target is missing fails with
// ENOENT where it is followed: making a folder there finds the name taken,
// and no folder behind it.
QString link_cause(const std::string& path, int error) {
    struct stat status {};
    if ((error != ELOOP && error != ENOTDIR && error != ENOENT) || lstat(path.c_str(), &status) != 0 ||
        !S_ISLNK(status.st_mode))
        return {};
    if (stat(path.c_str(), &status) != 0 && errno == ENOENT)
        return QStringLiteral("é um link simbólico para um destino inexistente");
    return error == ENOENT ? QString() : QStringLiteral("é um link simbólico");
}

}  // namespace

bool make_folder_path(const QString& path, mode_t mode, bool forceMode, QString* reason) {
    std::string failedAt;
    const int error = make_folder_path_durably(path.toStdString(), mode, forceMode, &failedAt);
    if (error == 0) return true;
    if (reason) *reason = path_error(failedAt.empty() ? path : QString::fromStdString(failedAt), error);
    return false;
}

QString path_error(const QString& path, int error) {
    const QString link = link_cause(path.toStdString(), error);
    const QString text =
        !link.isEmpty() ? link : QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
    return path + QStringLiteral(": ") + text;
}

QString with_cause(const QString& message, const QString& cause) {
    return cause.isEmpty() ? message : message + QLatin1Char('\n') + cause;
}

void remove_write_leftovers(int dataFd) {
    remove_temporary_leftovers(dataFd);
    int levels = -1;
    if (host_open_directory_at(dataFd, "Levels", nullptr, &levels, nullptr) == kHostOpened) {
        remove_temporary_leftovers(levels);
        close(levels);
    }
}

bool write_report_file(const QString& folder, const QString& name, const QByteArray& bytes) {
    const int fd = open(folder.toStdString().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const int result =
        atomic_replace_at(fd, name.toStdString().c_str(), reinterpret_cast<const uint8_t*>(bytes.constData()),
                          static_cast<size_t>(bytes.size()), 0644, temporary_names_random(), nullptr);
    close(fd);
    return result == kAtomicWritten;
}

QString report_not_written(const QString& name) {
    return QStringLiteral("Relatório de verificação não gravado: %1").arg(name);
}

QByteArray png_bytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return png;
}
