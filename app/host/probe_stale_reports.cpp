// Reports that must not be read as this run's verdict. At the start of a
// verification run the files its mode writes are removed from the reports
// folder, so a success report or a failure text of an earlier run never
// stands beside this run's; only regular files go, looked at without
// following a link, and a file that cannot be removed stops the run, since
// its verdict could not be believed. A run that fails after it wrote its
// success report, or began to, removes that report again: a write that
// failed late (the folder's sync) leaves the file in place.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/host/probe_folders.h"
#include "app/host/probe_host.h"
#include "platform/file_system_seam.h"
#include "platform/folder_names.h"

void ProbeHost::clearStaleReports() {
    if (!_verify || _staleReportsCleared || _reports.isEmpty()) return;
    _staleReportsCleared = true;
    const FileSystemCalls& fs = host_fs();
    const int fd = fs.openat(AT_FDCWD, _reports.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    // No folder: nothing was left in it.
    if (fd < 0 && errno == ENOENT) return;
    require(fd >= 0,
            with_cause(QStringLiteral("Pasta de diagnóstico indisponível"), path_error(_reports, errno)));
    // Listed whole first: removing entries while reading the folder could skip some.
    std::vector<std::string> stale;
    const bool listed = folder_names(
        fd,
        [this, &fs, fd](const char* name) {
            struct stat status {};
            return _harness->writesReport(QString::fromUtf8(name)) &&
                   fs.fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
        },
        &stale);
    const int listError = errno;
    QString refused, refusal;
    for (const std::string& name : stale) {
        if (fs.unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT) continue;
        refused = QString::fromStdString(name);
        refusal = path_error(_reports + QLatin1Char('/') + refused, errno);
    }
    fs.close(fd);
    require(listed,
            with_cause(QStringLiteral("Pasta de diagnóstico indisponível"), path_error(_reports, listError)));
    require(refused.isEmpty(),
            with_cause(QStringLiteral("Relatório anterior não pôde ser removido: %1").arg(refused), refusal));
}

void ProbeHost::withdrawVerdict() {
    if (!_verify || _reports.isEmpty()) return;
    const QString verdict = _harness->verdictReport();
    if (verdict.isEmpty() || !_reportsTried.remove(verdict)) return;
    _reportsWritten.remove(verdict);
    const FileSystemCalls& fs = host_fs();
    const int fd = fs.openat(AT_FDCWD, _reports.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    fs.unlinkat(fd, verdict.toUtf8().constData(), 0);
    fs.close(fd);
}
