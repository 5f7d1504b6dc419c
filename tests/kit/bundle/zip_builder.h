// Zip archives for tests, made with libarchive's writer: files, folders and
// symbolic links under any path, including paths a safe extractor must refuse.
// Names are written as an archiver on a UTF-8 system writes them, whatever the
// test's locale: their bytes as given, flagged as UTF-8 (general-purpose bit
// 11) when not plain ASCII.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZipBuilder {
  public:
    ZipBuilder& file(const std::string& path, const std::vector<uint8_t>& bytes);
    // A file whose name is stored as plain bytes without the UTF-8 flag, as
    // archivers of systems with other character sets write names.
    ZipBuilder& unflagged_file(const std::string& path, const std::vector<uint8_t>& bytes);
    ZipBuilder& folder(const std::string& path);
    ZipBuilder& symlink(const std::string& path, const std::string& target);
    // Entries stored without compression (large archives build quickly).
    ZipBuilder& stored() {
        stored_ = true;
        return *this;
    }

    // The archive's bytes. Throws std::runtime_error naming the entry and
    // the writer's reason (or "no reason given") when the writer refuses it.
    std::vector<uint8_t> build() const;

  private:
    struct Entry {
        std::string path;
        int type;  // AE_IFREG, AE_IFDIR or AE_IFLNK
        std::vector<uint8_t> bytes;
        std::string target;
        bool utf8Flag = true;
    };
    std::vector<Entry> entries_;
    bool stored_ = false;
};

// Adds a folder tree of host files to `zip` under `prefix` ("" or ending in
// '/'), the AppleDouble sidecars "._<name>" becoming macOS companions
// "__MACOSX/<prefix><path>/._<name>". Without `folderCompanions` the sidecars
// of folders are left out, as some archivers do.
void zip_add_tree(ZipBuilder& zip, const std::string& root, const std::string& prefix, bool folderCompanions);
