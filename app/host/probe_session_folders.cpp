// The run's two folders, claimed before anything else is done: the data
// folder (preferences, scores, level copies) first, then the reports folder.
// Each is made when missing, opened and locked with a ".session.lock" of its
// own, so a second session over either folder fails before it touches a file
// there. Only the session that holds the reports folder writes into it: the
// reports a run is given stay unknown to it until the folder is held, so a
// run that cannot take its folders reports its failure on standard error and
// in the alert alone. Every failure names the folder and the system's reason
// on a line below its message.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QScopeGuard>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "app/host/probe_folders.h"
#include "app/host/probe_host.h"
#include "platform/file_system_seam.h"
#include "platform/temporary_leftovers.h"

namespace {

constexpr const char* kLockFile = ".session.lock";

QString data_unavailable() {
    return QStringLiteral("Pasta de pontuações indisponível");
}

QString reports_unavailable() {
    return QStringLiteral("Pasta de diagnóstico indisponível");
}

// The session lock of the folder `folderFd` at `path`: the lock file's
// descriptor, held until it is closed. A lock file that cannot be made or
// is not a regular file is the folder's failure (`unavailable`); only a lock
// another process holds is another session (`busy`).
int lock_folder(int folderFd, const QString& path, const QString& unavailable, const QString& busy) {
    const QString lockPath = path + QLatin1Char('/') + QLatin1String(kLockFile);
    const FileSystemCalls& fs = host_fs();
    const int fd =
        fs.openat(folderFd, kLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    require(fd >= 0, with_cause(unavailable, path_error(lockPath, errno)));
    auto closeLock = qScopeGuard([&fs, fd] { fs.close(fd); });
    struct stat status {};
    const bool known = fs.fstat(fd, &status) == 0;
    require(known, with_cause(unavailable, path_error(lockPath, errno)));
    require(S_ISREG(status.st_mode),
            with_cause(unavailable, lockPath + QStringLiteral(": não é um arquivo comum")));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        require(error != EWOULDBLOCK, with_cause(busy, path));
        throw MazzleProbe(with_cause(unavailable, path_error(lockPath, error)));
    }
    closeLock.dismiss();
    return fd;
}

bool same_folder(int a, int b) {
    struct stat first {};
    struct stat second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

void ProbeHost::claimFolders() {
    if (_foldersClaimed) return;
    _foldersClaimed = true;
    // Nothing is written into the reports folder before it is held.
    const QString reports = std::exchange(_reports, QString());
    claimDataFolder();
    claimReportsFolder(reports.isEmpty() ? _prefsPath + QStringLiteral("/Diagnostics") : reports);
}

void ProbeHost::claimDataFolder() {
    // A folder named on the command line that cannot be used is that
    // folder's failure, never the default folder.
    require(_dataRefusal.isEmpty(), with_cause(data_unavailable(), _dataRefusal));
    if (_prefsPath.isEmpty()) {
        if (_verify) {
            char folder[] = "/tmp/mazzle-verify-XXXXXX";
            const bool made = mkdtemp(folder) != nullptr;
            require(made, with_cause(QStringLiteral("Falha ao criar dados temporários de verificação"),
                                     path_error(QStringLiteral("/tmp/mazzle-verify-XXXXXX"), errno)));
            _prefsPath = QString::fromUtf8(folder);
            _temporaryPrefs = true;
        } else {
            QString reason;
            _prefsPath = _services->userDataDirectory(&reason);
            require(!_prefsPath.isEmpty(), with_cause(data_unavailable(), reason));
        }
    }
    QString reason;
    const bool made = make_folder_path(_prefsPath, 0700, true, &reason);
    require(made, with_cause(data_unavailable(), reason));
    _prefsFD = open(_prefsPath.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    require(_prefsFD >= 0, with_cause(data_unavailable(), path_error(_prefsPath, errno)));
    _lockFD = lock_folder(_prefsFD, _prefsPath, data_unavailable(),
                          QStringLiteral("Outra sessão do Mazzle está usando estas pontuações"));
    // Under the lock no other run writes here: what a killed one left goes.
    remove_write_leftovers(_prefsFD);
}

void ProbeHost::claimReportsFolder(const QString& path) {
    require(_reportsRefusal.isEmpty(), with_cause(reports_unavailable(), _reportsRefusal));
    QString reason;
    const bool made = make_folder_path(path, 0777, false, &reason);
    require(made, with_cause(reports_unavailable(), reason));
    // Reached by its path, as the reports are written.
    const int fd = open(path.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    require(fd >= 0, with_cause(reports_unavailable(), path_error(path, errno)));
    const auto closeFolder = qScopeGuard([fd] { close(fd); });
    // The data folder itself is held by its own lock already.
    if (!same_folder(fd, _prefsFD))
        _reportsLockFD =
            lock_folder(fd, path, reports_unavailable(),
                        QStringLiteral("Outra sessão do Mazzle está usando esta pasta de diagnóstico"));
    _reports = path;
    clearStaleReports();
    remove_temporary_leftovers(fd);
}
