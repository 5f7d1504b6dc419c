#include "app/host/probe_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <cerrno>
#include <string>

#include "platform/atomic_replace.h"

namespace {

bool make_one(const std::string& path, mode_t mode, bool forceMode) {
    if (mkdir(path.c_str(), mode) == 0) return !forceMode || chmod(path.c_str(), mode) == 0;
    if (errno != EEXIST) return false;
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool make_folder_path(const QString& path, mode_t mode, bool forceMode) {
    const std::string target = path.toStdString();
    if (target.empty()) return false;
    for (size_t slash = target.find('/', 1); slash != std::string::npos; slash = target.find('/', slash + 1))
        if (!make_one(target.substr(0, slash), mode, forceMode)) return false;
    return make_one(target, mode, forceMode);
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

QByteArray png_bytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return png;
}
