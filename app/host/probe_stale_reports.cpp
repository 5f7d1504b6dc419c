// Reports that must not be read as this run's verdict. At the start of a
// verification run the files its mode writes are removed from the reports
// folder, so a success report or a failure text of an earlier run never
// stands beside this run's; only regular files go, looked at without
// following a link, and a file that cannot be removed stops the run, since
// its verdict could not be believed. A run that fails after writing its
// success report removes that report again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QStringList>
#include <cerrno>

#include "app/host/probe_host.h"
#include "platform/file_system_seam.h"

void ProbeHost::clearStaleReports() {
    if (!_verify || _staleReportsCleared || _reports.isEmpty()) return;
    _staleReportsCleared = true;
    const FileSystemCalls& fs = host_fs();
    const int fd = fs.openat(AT_FDCWD, _reports.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    // No folder yet: nothing was left in it. The preparation makes it.
    if (fd < 0 && errno == ENOENT) return;
    require(fd >= 0, QStringLiteral("Pasta de diagnóstico indisponível"));
    DIR* folder = fs.fdopendir(fd);
    if (folder == nullptr) fs.close(fd);
    require(folder != nullptr, QStringLiteral("Pasta de diagnóstico indisponível"));

    // Listed whole first: removing entries while reading the folder could skip some.
    QStringList stale;
    errno = 0;
    while (const dirent* entry = fs.readdir(folder)) {
        const QString name = QString::fromUtf8(entry->d_name);
        struct stat status {};
        if (_harness->writesReport(name) &&
            fs.fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            stale << name;
        errno = 0;
    }
    const bool listed = errno == 0;
    QString refused;
    for (const QString& name : stale)
        if (fs.unlinkat(fd, name.toUtf8().constData(), 0) != 0 && errno != ENOENT) refused = name;
    fs.closedir(folder);
    require(listed, QStringLiteral("Pasta de diagnóstico indisponível"));
    require(refused.isEmpty(), QStringLiteral("Relatório anterior não pôde ser removido: %1").arg(refused));
}

void ProbeHost::withdrawVerdict() {
    if (!_verify || _reports.isEmpty()) return;
    const QString verdict = _harness->verdictReport();
    if (verdict.isEmpty() || !_reportsWritten.remove(verdict)) return;
    const FileSystemCalls& fs = host_fs();
    const int fd = fs.openat(AT_FDCWD, _reports.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    fs.unlinkat(fd, verdict.toUtf8().constData(), 0);
    fs.close(fd);
}
