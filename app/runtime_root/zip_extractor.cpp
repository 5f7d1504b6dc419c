#include "app/runtime_root/zip_extractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/runtime_root/archive_names.h"
#include "app/runtime_root/folder_tree.h"
#include "platform/apple_double.h"
#include "platform/host_files.h"

namespace {

constexpr const char* kCompanionFolder = "__MACOSX";
constexpr int kFolderMode = 0755;
constexpr int kFileMode = 0644;
constexpr size_t kChunkBytes = 256 * 1024;
// Far deeper than any game folder ever nests; deeper entries are refused
// before a folder is made for them.
constexpr size_t kMaxPathComponents = 64;

// An entry path in a description shows at most this many characters at each
// end: a hostile entry thousands of folders deep would otherwise fill the
// start-up alert. Both ends matter, the top folder to find the entry and the
// name to recognise it.
constexpr size_t kShownPathEnds = 80;

// `entry` whole when it shows at most twice kShownPathEnds characters, else
// its ends around an ellipsis, never splitting a character; bytes that are
// not UTF-8 are shown escaped ("\xE9").
QString shown_path(const std::string& entry) {
    return shown_name(decode_name(entry), kShownPathEnds);
}

// The descriptions of refusals, shown after the application's own message.
QString describe(const char* what, const std::string& entry, const char* detail = nullptr) {
    QString text = QString::fromUtf8(what) + QStringLiteral(" \"") + shown_path(entry) + QStringLiteral("\"");
    if (detail != nullptr && detail[0] != '\0') text += QStringLiteral(": ") + QString::fromUtf8(detail);
    return text;
}

constexpr const char* kDamagedArchive = "arquivo zip danificado em";
constexpr const char* kBadPath = "caminho recusado no arquivo:";
constexpr const char* kNotUtf8 = "não está em UTF-8";
constexpr const char* kNoUtf8Locale = "sem localidade UTF-8 para ler os nomes do arquivo";
constexpr const char* kBadType = "tipo de entrada recusado no arquivo:";
constexpr const char* kBadCompanion = "companheiro AppleDouble danificado:";
constexpr const char* kWriteFailed = "falha ao gravar";

struct ArchiveCloser {
    void operator()(archive* reader) const { archive_read_free(reader); }
};

class Extractor {
  public:
    // `utf8Names`: the names are read under a UTF-8 character set.
    Extractor(archive* reader, int targetFd, bool utf8Names, QString* error)
        : reader_(reader), targetFd_(targetFd), utf8Names_(utf8Names), error_(error) {}

    // Read under Utf8ThreadCharacters, so the name is the archive's UTF-8 (a
    // flagged name) or its bytes as stored (an unflagged one). Without a
    // UTF-8 character set only an ASCII name is sure to be the archive's own:
    // any other may have been converted into the locale's or dropped.
    bool entry(archive_entry* header) {
        ++entries_;
        const char* name = archive_entry_pathname(header);
        // libarchive drops a name it cannot convert, bytes and all: the entry
        // is named by its place in the archive.
        if (name == nullptr) {
            *error_ = QStringLiteral("%1 entrada %2: %3")
                          .arg(QString::fromUtf8(kBadPath), QString::number(entries_),
                               QString::fromUtf8(utf8Names_ ? kNotUtf8 : kNoUtf8Locale));
            return false;
        }
        path_ = name;
        if (!utf8Names_ && !is_ascii_name(name)) return refuse(kBadPath, kNoUtf8Locale);
        if (has_undecodable_bytes(decode_name(path_))) return refuse(kBadPath, kNotUtf8);
        std::vector<std::string> parts;
        if (!split_relative_path(path_, &parts) || parts.size() > kMaxPathComponents) return refuse(kBadPath);
        const mode_t type = archive_entry_filetype(header);
        if (archive_entry_hardlink(header) != nullptr || (type != AE_IFREG && type != AE_IFDIR))
            return refuse(kBadType);
        if (parts.front() == kCompanionFolder) return companion(parts, type);
        if (type == AE_IFDIR) return folder(parts, parts.size());
        return regular_file(parts);
    }

    bool refuse(const char* what, const char* detail = nullptr) {
        *error_ = describe(what, path_, detail);
        return false;
    }

    // The last entry's name, checked as UTF-8.
    const std::string& path() const { return path_; }

  private:
    bool folder(const std::vector<std::string>& parts, size_t count) {
        const int fd = open_folder_path(targetFd_, parts, count, kFolderMode);
        if (fd < 0) return refuse(kWriteFailed, std::strerror(errno));
        close(fd);
        return true;
    }

    // Creates `parts` (a file) exclusively and fills it with `bytes`, or with
    // the entry's data when `bytes` is null.
    bool write_file(const std::vector<std::string>& parts, const std::vector<uint8_t>* bytes) {
        const int parent = open_folder_path(targetFd_, parts, parts.size() - 1, kFolderMode);
        if (parent < 0) return refuse(kWriteFailed, std::strerror(errno));
        const int fd = openat(parent, parts.back().c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        const int openError = errno;
        close(parent);
        if (fd < 0) return refuse(kWriteFailed, std::strerror(openError));
        const bool written =
            bytes != nullptr ? host_write_all(fd, bytes->data(), bytes->size()) : copy_data(fd);
        const int writeError = errno;
        close(fd);
        if (!written && error_->isEmpty()) return refuse(kWriteFailed, std::strerror(writeError));
        return written;
    }

    bool copy_data(int fd) {
        buffer_.resize(kChunkBytes);
        for (;;) {
            const la_ssize_t got = archive_read_data(reader_, buffer_.data(), buffer_.size());
            if (got == 0) return true;
            if (got < 0) return refuse(kDamagedArchive, archive_error_string(reader_));
            if (!host_write_all(fd, buffer_.data(), static_cast<size_t>(got))) return false;
        }
    }

    bool regular_file(const std::vector<std::string>& parts) { return write_file(parts, nullptr); }

    // "__MACOSX/<path>/._<name>": checked whole, then written as-is beside
    // "<path>/<name>". The companion folders themselves are not made.
    bool companion(std::vector<std::string> parts, mode_t type) {
        if (type == AE_IFDIR) return true;
        const std::string& name = parts.back();
        if (parts.size() < 2 || name.size() <= 2 || name.compare(0, 2, "._") != 0)
            return refuse(kBadCompanion, "nome inesperado");
        std::vector<uint8_t> image;
        if (!read_companion(&image)) return false;
        AppleDoubleView view{};
        if (apple_double_parse(image.data(), image.size(), &view) != kSidecarOk) return refuse(kBadCompanion);
        parts.erase(parts.begin());
        return write_file(parts, &image);
    }

    bool read_companion(std::vector<uint8_t>* image) {
        uint8_t chunk[64 * 1024];
        for (;;) {
            const la_ssize_t got = archive_read_data(reader_, chunk, sizeof chunk);
            if (got == 0) return true;
            if (got < 0) return refuse(kDamagedArchive, archive_error_string(reader_));
            if (image->size() + static_cast<size_t>(got) > kAppleDoubleMaxBytes)
                return refuse(kBadCompanion, "grande demais");
            image->insert(image->end(), chunk, chunk + got);
        }
    }

    archive* reader_;
    int targetFd_;
    bool utf8Names_;
    QString* error_;
    std::string path_;
    size_t entries_ = 0;
    std::vector<uint8_t> buffer_;
};

}  // namespace

bool extract_zip(const QByteArray& bytes, int targetFd, QString* error) {
    error->clear();
    // libarchive takes the character set for names when it first converts
    // one, so the whole read runs under it.
    const Utf8ThreadCharacters names;
    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    if (!reader) {
        *error = QString::fromUtf8(std::strerror(ENOMEM));
        return false;
    }
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.constData(), static_cast<size_t>(bytes.size())) !=
        ARCHIVE_OK) {
        *error = describe(kDamagedArchive, "GameAssets.zip", archive_error_string(reader.get()));
        return false;
    }
    Extractor extractor(reader.get(), targetFd, names.utf8(), error);
    for (;;) {
        archive_entry* header = nullptr;
        const int status = archive_read_next_header(reader.get(), &header);
        if (status == ARCHIVE_EOF) return true;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            const std::string& last = extractor.path();
            *error = describe(kDamagedArchive, last.empty() ? "GameAssets.zip" : last,
                              archive_error_string(reader.get()));
            return false;
        }
        if (!extractor.entry(header)) return false;
    }
}
