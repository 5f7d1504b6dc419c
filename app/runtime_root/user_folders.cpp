#include "app/runtime_root/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct KindRow {
    UserFolderKind kind;
    const char* variable;
    const char* belowHome;
};

constexpr KindRow kKinds[] = {
    {UserFolderKind::Caches, "XDG_CACHE_HOME", ".cache"},
    {UserFolderKind::ApplicationSupport, "XDG_DATA_HOME", ".local/share"},
};

bool absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

QString home_folder() {
    const char* home = std::getenv("HOME");
    if (absolute(home)) return QString::fromLocal8Bit(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        !absolute(found->pw_dir))
        return QString();
    return QString::fromLocal8Bit(found->pw_dir);
}

// mkdir -p with 0700 for every folder it makes; the mode is set again after
// the mkdir so that the process's umask cannot narrow or widen it.
bool make_folders(const QByteArray& path, QString* error) {
    for (qsizetype end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/') continue;
        const QByteArray prefix = path.left(end);
        if (mkdir(prefix.constData(), 0700) == 0) {
            if (chmod(prefix.constData(), 0700) == 0) continue;
        } else if (errno == EEXIST) {
            struct stat status {};
            if (stat(prefix.constData(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
            errno = ENOTDIR;
        }
        *error = QString::fromLocal8Bit(prefix) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

QString user_folder_path(UserFolderKind kind) {
    const KindRow* row = &kKinds[0];
    for (const KindRow& candidate : kKinds)
        if (candidate.kind == kind) row = &candidate;
    const char* variable = std::getenv(row->variable);
    QString base;
    if (absolute(variable)) {
        base = QString::fromLocal8Bit(variable);
    } else {
        const QString home = home_folder();
        if (home.isEmpty()) return QString();
        base = home + QLatin1Char('/') + QString::fromLatin1(row->belowHome);
    }
    return QDir::cleanPath(base + QLatin1Char('/') + QString::fromLatin1(kUserFolderName));
}

QString directory(UserFolderKind kind, QString* error) {
    error->clear();
    const QString folder = user_folder_path(kind);
    if (folder.isEmpty()) {
        *error = QStringLiteral("pasta pessoal desconhecida");
        return QString();
    }
    if (!make_folders(folder.toLocal8Bit(), error)) return QString();
    return folder;
}

QString classic_user_data_directory(QString* error) {
    return directory(UserFolderKind::ApplicationSupport, error);
}
