/*
 * Records entries in a list and writes them all in one pass into memory with libarchive's zip
 * writer. file, unflagged_file, folder and symlink only append to entries_. build writes each
 * entry's header and then its bytes, in the recorded order, through a callback that appends to a
 * local vector. zip_add_tree walks a host folder in sorted order and turns AppleDouble sidecars
 * into __MACOSX companions. The thread's character type is switched for each header, and that
 * decides whether the name carries the UTF-8 flag.
 */
#include "tests/kit/bundle/zip_builder.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

ZipBuilder& ZipBuilder::file(const std::string& path, const std::vector<uint8_t>& bytes) {
    entries_.push_back({path, AE_IFREG, bytes, {}});
    return *this;
}

ZipBuilder& ZipBuilder::unflagged_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The same as file, but with utf8Flag off, so build writes this header under the "C" character
    // type.
    entries_.push_back({path, AE_IFREG, bytes, {}, false});
    return *this;
}

ZipBuilder& ZipBuilder::folder(const std::string& path) {
    entries_.push_back({path, AE_IFDIR, {}, {}});
    return *this;
}

ZipBuilder& ZipBuilder::symlink(const std::string& path, const std::string& target) {
    entries_.push_back({path, AE_IFLNK, {}, target});
    return *this;
}

namespace {

// This is the write callback. It appends the whole buffer to the vector passed as client data and
// reports every byte as written, so libarchive never sees a short write.
la_ssize_t append(archive*, void* context, const void* buffer, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    out->insert(out->end(), bytes, bytes + length);
    return static_cast<la_ssize_t>(length);
}

// These are deleters for unique_ptr, so the writer and each header are freed on every path out of
// build, throws included.
struct WriterFree {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
struct EntryFree {
    void operator()(archive_entry* header) const { archive_entry_free(header); }
};

// The writer's own reason for its last refusal; libarchive leaves it unset
// for some (an empty path is one).
std::string reason(archive* writer) {
    const char* text = archive_error_string(writer);
    return text != nullptr && text[0] != '\0' ? text : "no reason given";
}

// The calling thread's character type for one scope. libarchive's writer
// copies a name's bytes as they are and flags it as UTF-8 when that character
// type is UTF-8 and the name is not plain ASCII, so the character type picks
// the flag; the process locale stays as it is.
class ThreadCharacters {
  public:
    // newlocale with a null base makes a new object, and a missing locale throws before the
    // thread's locale is touched. The destructor puts the previous locale back before freeing this
    // one, because a locale the thread still uses may not be freed.
    explicit ThreadCharacters(const char* name) : locale_(newlocale(LC_CTYPE_MASK, name, locale_t(0))) {
        if (locale_ == locale_t(0)) throw std::runtime_error(std::string("no locale ") + name);
        previous_ = uselocale(locale_);
    }
    ~ThreadCharacters() {
        uselocale(previous_);
        freelocale(locale_);
    }
    ThreadCharacters(const ThreadCharacters&) = delete;
    ThreadCharacters& operator=(const ThreadCharacters&) = delete;

  private:
    locale_t locale_;
    locale_t previous_ = locale_t(0);
};

}  // namespace

std::vector<uint8_t> ZipBuilder::build() const {
    std::vector<uint8_t> out;
    const std::unique_ptr<archive, WriterFree> writer(archive_write_new());
    if (!writer) throw std::runtime_error("zip writer cannot be made");
    archive_write_set_format_zip(writer.get());
    if (stored_) archive_write_zip_set_compression_store(writer.get());
    // A last block of one byte turns off padding of the final block, so the vector ends where the
    // archive does.
    archive_write_set_bytes_in_last_block(writer.get(), 1);
    if (archive_write_open2(writer.get(), &out, nullptr, append, nullptr, nullptr) != ARCHIVE_OK)
        throw std::runtime_error("zip writer cannot open: " + reason(writer.get()));
    for (const Entry& entry : entries_) {
        const std::unique_ptr<archive_entry, EntryFree> header(archive_entry_new());
        if (!header) throw std::runtime_error("zip entry cannot be made for \"" + entry.path + "\"");
        archive_entry_set_pathname(header.get(), entry.path.c_str());
        archive_entry_set_filetype(header.get(), static_cast<unsigned>(entry.type));
        // Folders get 0755, and files and links get 0644. The time is a fixed value rather than
        // the clock, so it does not vary between builds.
        archive_entry_set_perm(header.get(), entry.type == AE_IFDIR ? 0755 : 0644);
        archive_entry_set_mtime(header.get(), 1700000000, 0);
        if (entry.type == AE_IFLNK) archive_entry_set_symlink(header.get(), entry.target.c_str());
        archive_entry_set_size(header.get(), static_cast<la_int64_t>(entry.bytes.size()));
        // The character type is set just before the header is written, because that is when the
        // name's flag is decided. It is restored at the end of each iteration, and also on a
        // throw, so no later entry and not the close inherits it.
        const ThreadCharacters names(entry.utf8Flag ? "C.UTF-8" : "C");
        if (archive_write_header(writer.get(), header.get()) != ARCHIVE_OK)
            throw std::runtime_error("zip writer refused \"" + entry.path + "\": " + reason(writer.get()));
        // An empty payload skips the data write, and a short count throws.
        if (!entry.bytes.empty() &&
            archive_write_data(writer.get(), entry.bytes.data(), entry.bytes.size()) !=
                static_cast<la_ssize_t>(entry.bytes.size()))
            throw std::runtime_error("zip writer failed on \"" + entry.path + "\": " + reason(writer.get()));
    }
    // Closing writes the zip's central directory; a failure there throws instead of returning
    // partial bytes.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        throw std::runtime_error("zip writer cannot close: " + reason(writer.get()));
    return out;
}

void zip_add_tree(ZipBuilder& zip, const std::string& root, const std::string& prefix,
                  bool folderCompanions) {
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (const auto& item : fs::recursive_directory_iterator(root)) paths.push_back(item.path());
    // Sorting makes the order independent of the file system. Because a path sorts before any path
    // below it, each folder entry comes before its contents.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        const std::string relative = fs::relative(path, root).generic_string();
        const std::string name = path.filename().string();
        // "Data/._Levels" describes "Data/Levels" and becomes "__MACOSX/<prefix>Data/._Levels",
        // never an ordinary entry. It is dropped only when folderCompanions is off and the
        // described item is a real folder. symlink_status does not follow links, so a link to a
        // folder keeps its companion, and so does a missing item.
        if (name.rfind("._", 0) == 0) {
            const fs::path item = path.parent_path() / name.substr(2);
            if (!folderCompanions && fs::is_directory(fs::symlink_status(item))) continue;
            std::ifstream in(path, std::ios::binary);
            zip.file("__MACOSX/" + prefix + relative, std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                                                           std::istreambuf_iterator<char>()));
        } else if (fs::is_directory(fs::symlink_status(path))) {
            zip.folder(prefix + relative + "/");
        } else {
            // Anything else, a regular file or a symbolic link, is read through its path and
            // stored as a regular file; this function makes no symlink entries.
            std::ifstream in(path, std::ios::binary);
            zip.file(prefix + relative, std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>()));
        }
    }
}
