/*
 * Loads a bundle's information dictionary, chooses the running executable's bundle folder and
 * finds resources in it as regular files. The constructor reads "Info.json" once into a JSON
 * object that later lookups share. A missing, oversized or malformed file leaves that object
 * empty. bundle_data_folder_name then reads the object, falling back to a default name or refusing
 * a bad one.
 */
#include "app/runtime_root/bundle.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>

#include "app/runtime_root/user_folders.h"
#include "app/runtime_root/whole_file.h"

namespace {

// Far more than the dictionary's few digests and numbers ever need.
constexpr qint64 kInfoMaxBytes = 1024 * 1024;
// A file name's limit on Linux file systems.
constexpr qsizetype kFolderNameMaxBytes = 255;

}  // namespace

Bundle::Bundle(const QString& folder) : folder_(folder) {
    QByteArray bytes;
    QString ignored;
    // The reason for a failed read is discarded, and the dictionary stays empty; files above 1 MiB
    // are not read.
    if (!read_whole_file(folder_ + QStringLiteral("/Info.json"), kInfoMaxBytes, &bytes, &ignored)) return;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // A parse error or a top-level array leaves info_ empty, the same as a missing file.
    if (document.isObject()) info_ = document.object();
}

Bundle Bundle::main_bundle() {
    const QString executableFolder = QCoreApplication::applicationDirPath();
    const QString beside = executableFolder + QStringLiteral("/bundle");
    // The build-tree folder wins whenever it exists, without checking what it holds.
    if (QDir(beside).exists()) return Bundle(beside);
    return Bundle(QDir::cleanPath(executableFolder + QStringLiteral("/../share/mazzle-ridazo")));
}

QString Bundle::pathForResource(const QString& name, const QString& extension) const {
    const QString path = folder_ + QLatin1Char('/') + name + QLatin1Char('.') + extension;
    struct stat status {};
    // lstat makes a symbolic link count as not regular, so a linked resource gives an empty path.
    if (lstat(path.toUtf8().constData(), &status) != 0 || !S_ISREG(status.st_mode)) return QString();
    return path;
}

QString bundle_data_folder_name(const Bundle& bundle) {
    const QJsonValue value = bundle.objectForInfoDictionaryKey(QStringLiteral("MazzleDataFolder"));
    // Only an absent key picks the default. A present non-string value becomes an empty string, so
    // the zero-byte check below rejects it.
    if (value.isUndefined()) return QString::fromLatin1(kUserFolderName);
    const QString name = value.toString();
    const qsizetype bytes = name.toUtf8().size();
    // A name such as "a/b", ".." or one of 256 UTF-8 bytes is not a single folder name and gives
    // an empty string.
    if (bytes == 0 || bytes > kFolderNameMaxBytes || name == QStringLiteral(".") ||
        name == QStringLiteral("..") || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return QString();
    return name;
}
