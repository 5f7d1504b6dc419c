#include "app/host/probe_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <cerrno>
#include <string>

#include "platform/atomic_replace.h"
#include "platform/durable_folders.h"
#include "platform/host_files.h"
#include "platform/temporary_leftovers.h"

bool make_folder_path(const QString& path, mode_t mode, bool forceMode) {
    return make_folder_path_durably(path.toStdString(), mode, forceMode) == 0;
}

void remove_write_leftovers(int dataFd, const QString& reports) {
    remove_temporary_leftovers(dataFd);
    int levels = -1;
    if (host_open_directory_at(dataFd, "Levels", nullptr, &levels, nullptr) == kHostOpened) {
        remove_temporary_leftovers(levels);
        close(levels);
    }
    // The reports folder is reached as the reports are written: by its path.
    const int reportsFd = open(reports.toStdString().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (reportsFd >= 0) {
        remove_temporary_leftovers(reportsFd);
        close(reportsFd);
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

QByteArray png_bytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return png;
}
