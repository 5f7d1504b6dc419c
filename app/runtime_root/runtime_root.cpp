#include "app/runtime_root/runtime_root.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/runtime_root/bundle.h"
#include "app/runtime_root/folder_tree.h"
#include "app/runtime_root/runtime_root_install.h"
#include "app/runtime_root/user_folders.h"
#include "app/runtime_root/whole_file.h"
#include "app/runtime_root/whole_line.h"
#include "app/runtime_root/zip_extractor.h"
#include "platform/atomic_replace.h"
#include "platform/host_files.h"

namespace {

constexpr qsizetype kDigestLength = 64;
constexpr qint64 kArchiveMaxBytes = qint64(1) << 30;
constexpr const char* kMarkerName = ".complete";
constexpr size_t kHashChunkBytes = 128 * 1024;  // stays in the cache while hashed

// The causes of an archive refused against its digest value, each naming
// the key; shown below the archive's path.
constexpr const char* kValueMissing = "MazzleAssetSHA256 ausente em Info.json";
constexpr const char* kValueMalformed =
    "MazzleAssetSHA256 inválido em Info.json (esperados 64 dígitos hexadecimais minúsculos)";
constexpr const char* kValueMismatch = "não corresponde a MazzleAssetSHA256 em Info.json";

// kInvalidArchive, then the archive's path on a line of its own, which the
// alert keeps whole however long it is, then the cause.
QString invalid_archive(const char* cause, const QString& archivePath) {
    return QString::fromUtf8(kInvalidArchive) + QLatin1Char('\n') + QLatin1String(kWholeLineIndent) +
           archivePath + QLatin1Char('\n') + QString::fromUtf8(cause);
}

// Why `value` cannot vouch for any archive, or null when it is a digest as
// the build writes it: 64 lowercase hexadecimal digits, compared as text.
const char* digest_value_fault(const QJsonValue& value) {
    if (value.isUndefined()) return kValueMissing;
    const QString text = value.toString();
    const auto lowerHex = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    };
    if (text.size() != kDigestLength || !std::all_of(text.begin(), text.end(), lowerHex))
        return kValueMalformed;
    return nullptr;
}

QString system_reason(const std::string& what, int code) {
    return QString::fromStdString(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

// A descriptor closed when the scope ends.
struct ClosingFd {
    int fd = -1;
    ~ClosingFd() {
        if (fd >= 0) host_close(fd);
    }
};

// The unpack folder, removed with everything in it however the unpack ends,
// exceptions included.
class UnpackFolder {
  public:
    UnpackFolder(int baseFd, std::string name) : baseFd_(baseFd), name_(std::move(name)) {}
    ~UnpackFolder() {
        if (fd_ >= 0) host_close(fd_);
        remove_tree_at(baseFd_, name_.c_str());
    }
    UnpackFolder(const UnpackFolder&) = delete;
    UnpackFolder& operator=(const UnpackFolder&) = delete;

    bool open() {
        return host_open_directory_at(baseFd_, name_.c_str(), nullptr, &fd_, nullptr) == kHostOpened;
    }
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

  private:
    int baseFd_;
    std::string name_;
    int fd_ = -1;
};

// Unpacks the checked archive beside the base folder's other copies and moves
// it into place as `digest`. The base folder's lock is held throughout: a
// process starting meanwhile waits and then finds the copy made, and the
// leftovers of earlier unpacks are known to be abandoned.
bool unpack(const QByteArray& archive, int baseFd, const std::string& basePath, const std::string& digest,
            QString* error) {
    const BaseLock lock(baseFd, BaseLock::kBlocking);
    if (!lock.held()) {
        *error = system_reason(basePath, errno);
        return false;
    }
    if (runtime_marker_matches(baseFd, digest)) return true;
    remove_unpack_leftovers(baseFd);
    const std::string name = make_unique_folder(basePath, ".unpack-");
    if (name.empty()) {
        *error = system_reason(basePath + "/.unpack-XXXXXX", errno);
        return false;
    }
    UnpackFolder folder(baseFd, name);
    if (!folder.open()) {
        *error = system_reason(basePath + "/" + name, errno);
        return false;
    }
    if (!extract_zip(archive, folder.fd(), error)) return false;
    // One flush of everything written, before the marker vouches for it.
    if (syncfs(folder.fd()) != 0) {
        *error = system_reason(basePath + "/" + name, errno);
        return false;
    }
    const int marked =
        atomic_create_at(folder.fd(), kMarkerName, reinterpret_cast<const uint8_t*>(digest.data()),
                         digest.size(), 0644, temporary_names_random());
    if (marked != kAtomicWritten) {
        *error = system_reason(basePath + "/" + name + "/" + kMarkerName, errno != 0 ? errno : EIO);
        return false;
    }
    return install_unpacked(baseFd, basePath, name, digest, error);
}

}  // namespace

QString asset_digest(const QByteArray& archive) {
    return QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
}

namespace {

// The open archive's digest, read through one small buffer: the warm path
// reads the archive only to hash it, and a whole-archive buffer would cost
// fresh memory on every launch.
bool stream_digest(int fd, qint64 size, QString* digest) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<uint8_t> chunk(kHashChunkBytes);
    for (qint64 offset = 0; offset < size;) {
        const long long got = host_pread_upto(fd, chunk.data(), chunk.size(), offset);
        if (got <= 0) return false;
        hash.addData(QByteArrayView(chunk.data(), static_cast<qsizetype>(got)));
        offset += got;
    }
    *digest = QString::fromLatin1(hash.result().toHex());
    return true;
}

}  // namespace

QString classic_runtime_root(const Bundle& bundle, QString* error) {
    error->clear();
    const QString archivePath = bundle.pathForResource(QStringLiteral("GameAssets"), QStringLiteral("zip"));
    const QJsonValue value = bundle.objectForInfoDictionaryKey(QStringLiteral("MazzleAssetSHA256"));
    ClosingFd archiveFd;
    struct stat archiveStatus {};
    if (archivePath.isEmpty() || !open_file_by_path(archivePath, &archiveFd.fd, &archiveStatus, error))
        return QString();
    if (archiveStatus.st_size > kArchiveMaxBytes) {
        *error = system_reason(archivePath.toStdString(), EFBIG);
        return QString();
    }
    if (const char* fault = digest_value_fault(value); fault != nullptr) {
        *error = invalid_archive(fault, archivePath);
        return QString();
    }
    const QString expected = value.toString();
    QString digest;
    if (!stream_digest(archiveFd.fd, archiveStatus.st_size, &digest)) {
        *error = system_reason(archivePath.toStdString(), errno != 0 ? errno : EIO);
        return QString();
    }
    if (digest != expected) {
        *error = invalid_archive(kValueMismatch, archivePath);
        return QString();
    }

    const QString base = directory(UserFolderKind::Caches, error);
    if (base.isEmpty()) return QString();
    const std::string basePath = base.toStdString();
    const std::string value8 = expected.toStdString();
    const QString root = base + QLatin1Char('/') + expected + QStringLiteral("/Runtime");
    ClosingFd baseFd;
    // The base folder itself is never a link: the unpack and its lock stay in
    // the folder `directory` made.
    baseFd.fd = open(basePath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (baseFd.fd < 0) {
        *error = system_reason(basePath, errno);
        return QString();
    }
    if (runtime_marker_matches(baseFd.fd, value8)) {
        // A process killed after moving its copy into place leaves a
        // ".stale-" folder no later unpack of this digest would sweep: the
        // warm path sweeps too, unless an unpack holds the lock now.
        const BaseLock lock(baseFd.fd, BaseLock::kNonBlocking);
        if (lock.held()) remove_unpack_leftovers(baseFd.fd);
        return root;
    }
    // The bytes unpacked are the bytes checked: read once into memory and
    // hashed again, so a file changed since the check is never unpacked.
    QByteArray archive;
    if (!read_open_file(archiveFd.fd, archiveStatus.st_size, archivePath, &archive, error)) return QString();
    if (asset_digest(archive) != expected) {
        *error = invalid_archive(kValueMismatch, archivePath);
        return QString();
    }
    return unpack(archive, baseFd.fd, basePath, value8, error) ? root : QString();
}
