/*
 * Finds the per-user cache or data folder from the XDG variables, falling back to the home folder
 * from $HOME or the password database, and makes that path when asked. folder_path picks the table
 * row for the kind, uses its variable only when it is absolute, otherwise appends the row's path
 * below home, then appends the name and cleans the result. user_folder_path drops the refusal
 * reason; directory keeps it, reports an unknown home with its own message, and then makes every
 * missing folder.
 */
#include "app/runtime_root/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/runtime_root/path_text.h"
#include "platform/durable_folders.h"

namespace {

struct KindRow {
    UserFolderKind kind;
    const char* variable;
    const char* belowHome;
};

// folder_path looks rows up by kind; a kind missing from this table falls back to the first row,
// the caches one.
constexpr KindRow kKinds[] = {
    {UserFolderKind::Caches, "XDG_CACHE_HOME", ".cache"},
    {UserFolderKind::ApplicationSupport, "XDG_DATA_HOME", ".local/share"},
};

// Only a non-null value starting with '/' counts, so an unset or relative value is passed over.
bool absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

QString home_folder(QString* refusal) {
    const char* home = std::getenv("HOME");
    if (absolute(home)) return path_text(QByteArray(home), "HOME", refusal);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A failed lookup, no entry for the user or a relative home gives an empty string with no
    // refusal, which directory reports as an unknown home.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        !absolute(found->pw_dir))
        return QString();
    return path_text(QByteArray(found->pw_dir), "passwd", refusal);
}

// `user_folder_path`, with the reason in *refusal when a path the system
// gives is refused.
QString folder_path(UserFolderKind kind, const QString& name, QString* refusal) {
    const KindRow* row = &kKinds[0];
    for (const KindRow& candidate : kKinds)
        if (candidate.kind == kind) row = &candidate;
    const char* variable = std::getenv(row->variable);
    QString base;
    if (absolute(variable)) {
        base = path_text(QByteArray(variable), row->variable, refusal);
        if (base.isEmpty()) return QString();
    } else {
        const QString home = home_folder(refusal);
        if (home.isEmpty()) return QString();
        base = home + QLatin1Char('/') + QString::fromLatin1(row->belowHome);
    }
    // For example, XDG_CACHE_HOME "/x/" with the default name joins to "/x//MazzleRidazo", which
    // cleanPath turns into "/x/MazzleRidazo".
    return QDir::cleanPath(base + QLatin1Char('/') + name);
}

// mkdir -p with 0700 for every folder it makes, set again after the mkdir so
// that the process's umask cannot narrow or widen it, each new folder
// synchronised into its parent before the next.
bool make_folders(const QByteArray& path, QString* error) {
    std::string failedAt;
    // A non-zero result is an errno value, reported against the path left in failedAt.
    const int failure = make_folder_path_durably(path.toStdString(), 0700, true, &failedAt);
    if (failure == 0) return true;
    *error = QString::fromLocal8Bit(failedAt.c_str()) + QStringLiteral(": ") +
             QString::fromLocal8Bit(std::strerror(failure));
    return false;
}

}  // namespace

QString user_folder_path(UserFolderKind kind, const QString& name) {
    QString refusal;
    return folder_path(kind, name, &refusal);
}

QString directory(UserFolderKind kind, QString* error, const QString& name) {
    error->clear();
    QString refusal;
    const QString folder = folder_path(kind, name, &refusal);
    if (folder.isEmpty()) {
        *error = refusal.isEmpty() ? QStringLiteral("pasta pessoal desconhecida") : refusal;
        return QString();
    }
    if (!make_folders(folder.toLocal8Bit(), error)) return QString();
    return folder;
}

QString classic_user_data_directory(QString* error) {
    return directory(UserFolderKind::ApplicationSupport, error);
}
