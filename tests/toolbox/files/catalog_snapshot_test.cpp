/*
 * Tests the catalog snapshot that lists a host folder as Mac Roman names sorted by raw bytes, and
 * the entry comparison that defines that order. A table drives catalog_snapshot with folders built
 * case by case and checks the return code, the names and that no descriptor is left open. Further
 * tests open catalogs through macos_level_catalog_open and macos_game_catalog_open and check entry
 * fields, the refusal of bad arguments, and failure when the host changes or fails mid-snapshot. A
 * catalog that failed is expected to hold no entries and a zero count.
 */
#include <unistd.h>

#include <functional>

#include "tests/kit/catalog_test_folder.h"
#include "tests/platform/fault_injection.h"
#include "toolbox/files/catalog.h"

namespace {

// Fixture holding one catalog that TearDown always closes, so a test that stops early on an ASSERT
// still frees what it opened.
class SnapshotTest : public TempFolderTest {
  protected:
    void TearDown() override {
        classic_level_catalog_close(&catalog_);
        TempFolderTest::TearDown();
    }
    // Reads each entry's macName as a length-prefixed name: byte 0 holds the length and the name
    // follows, so the stored bytes 2,'A','B' come back as {'A','B'}.
    std::vector<std::vector<uint8_t>> names() const {
        std::vector<std::vector<uint8_t>> out;
        for (uint64_t i = 0; i < catalog_.entryCount; ++i) {
            const uint8_t* n = catalog_.entries[i].macName;
            out.emplace_back(n + 1, n + 1 + n[0]);
        }
        return out;
    }
    // Renders the names as bracketed hex, so a failed comparison shows every byte, including those
    // above 0x7F.
    std::string dump() const {
        std::string out;
        for (const auto& n : names()) out.append("[").append(hex_bytes(n)).append("] ");
        return out;
    }
    Catalog catalog_{};
};

// Copies a string's raw bytes with no conversion; used for the expected names that are plain
// ASCII.
std::vector<uint8_t> b(const std::string& s) {
    return {s.begin(), s.end()};
}

// How each folder content is snapshotted: the order, what is skipped and
// which names fail the whole folder.
struct SnapshotCase {
    const char* what;
    std::function<void(const TempFolder&)> build;
    // Nonzero is game-folder mode, where subfolders are listed as entries; zero lists files only.
    int includeFolders;
    // Return code expected from catalog_snapshot: 0 when the folder was listed, 1 when the whole
    // folder failed.
    int expected;
    // Expected names in catalog order; empty for the empty folder and for every failing case.
    std::vector<std::vector<uint8_t>> names;
};

TEST_F(SnapshotTest, Table) {
    const SnapshotCase cases[] = {
        {"byte order, no case folding",
         [](const TempFolder& f) {
             // Uppercase bytes are lower than lowercase ones, so the expected order is AB, B, a, b
             // rather than an order that folds case.
             add_with_sidecar(f, "b");
             add_with_sidecar(f, "B");
             add_with_sidecar(f, "a");
             add_with_sidecar(f, "AB");
         },
         0,
         0,
         {b("AB"), b("B"), b("a"), b("b")}},
        {"a prefix sorts first",
         [](const TempFolder& f) {
             // "Level 1" is a prefix of "Level 10", so it comes first even though it is added
             // second.
             add_with_sidecar(f, "Level 10");
             add_with_sidecar(f, "Level 1");
         },
         0,
         0,
         {b("Level 1"), b("Level 10")}},
        {"decomposed name composed to 0x8E",
         [](const TempFolder& f) { add_with_sidecar(f, "Cafe\xCC\x81"); },
         0,
         0,
         {{'C', 'a', 'f', 0x8E}}},
        {"Mac Roman bytes sort after ASCII",
         [](const TempFolder& f) {
             // Each two-byte host sequence converts to the single byte 0x8E, which is above every
             // ASCII byte, so this name sorts after "zoo".
             add_with_sidecar(f, "\xC3\xA9t\xC3\xA9");
             add_with_sidecar(f, "zoo");
         },
         0,
         0,
         {b("zoo"), {0x8E, 't', 0x8E}}},
        {"two names that become one Mac Roman name",
         [](const TempFolder& f) {
             // Both host names convert to the same Mac Roman bytes, and the duplicate fails the
             // whole folder instead of one name being dropped.
             add_with_sidecar(f, "Cafe\xCC\x81");
             add_with_sidecar(f, "Caf\xC3\xA9");
         },
         0,
         1,
         {}},
        {"CJK name", [](const TempFolder& f) { add_with_sidecar(f, "\xE6\x97\xA5"); }, 0, 1, {}},
        {"invalid UTF-8", [](const TempFolder& f) { add_with_sidecar(f, "bad\xFF"); }, 0, 1, {}},
        {"32 Mac Roman bytes",
         [](const TempFolder& f) { add_with_sidecar(f, std::string(32, 'n')); },
         0,
         1,
         {}},
        {"31 Mac Roman bytes",
         [](const TempFolder& f) { add_with_sidecar(f, std::string(31, 'n')); },
         0,
         0,
         {b(std::string(31, 'n'))}},
        {"31 bytes after composition",
         [](const TempFolder& f) { add_with_sidecar(f, std::string(30, 'n') + "e\xCC\x81"); },
         0,
         0,
         {[] {
             // 30 'n' plus the composed byte gives 31 bytes, the longest accepted, although the
             // host name is 33 bytes, so the limit applies after conversion.
             auto v = b(std::string(30, 'n'));
             v.push_back(0x8E);
             return v;
         }()}},
        {"file without a sidecar",
         [](const TempFolder& f) {
             add_with_sidecar(f, "good");
             // A plain file with no "._" sidecar fails the folder even though "good" on its own is
             // valid.
             f.write_text("bare", "x");
         },
         0,
         1,
         {}},
        {"sidecar without entry 9",
         [](const TempFolder& f) {
             f.write_text("forkonly", "x");
             // This sidecar carries only a resource fork, so entry 9 is absent and the folder
             // fails.
             f.write_file("._forkonly", AppleDoubleWriter().resource_fork({1, 2, 3}).build());
         },
         0,
         1,
         {}},
        {"entry 9 of 31 bytes",
         [](const TempFolder& f) {
             f.write_text("short", "x");
             // 31 bytes is one short of the 32 written elsewhere and is refused; the next case
             // shows that a longer entry is accepted.
             f.write_file("._short", AppleDoubleWriter().finder_info(std::vector<uint8_t>(31, 1)).build());
         },
         0,
         1,
         {}},
        {"entry 9 of 48 bytes is accepted",
         [](const TempFolder& f) {
             f.write_text("long", "x");
             f.write_file("._long", AppleDoubleWriter().finder_info(std::vector<uint8_t>(48, 1)).build());
         },
         0,
         0,
         {b("long")}},
        {"sidecar that is a link",
         [](const TempFolder& f) {
             f.write_text("linked", "x");
             f.write_file("real", AppleDoubleWriter().finder_info(std::vector<uint8_t>(32, 1)).build());
             // "._linked" is a symlink to a well-formed sidecar, and "real" has its own sidecar,
             // so only the link can cause the failure.
             f.make_symlink("real", "._linked");
             f.write_file("._real", AppleDoubleWriter().finder_info(std::vector<uint8_t>(32, 1)).build());
         },
         0,
         1,
         {}},
        {".DS_Store, ._ names, links and FIFOs skipped",
         [](const TempFolder& f) {
             add_with_sidecar(f, "kept");
             // Each of these is left out instead of failing the folder: .DS_Store, a "._" name
             // whose base file does not exist, a symlink and a FIFO.
             f.write_text(".DS_Store", "x");
             f.write_text("._orphan", "x");
             f.make_symlink("kept", "link");
             f.make_fifo("pipe");
         },
         0,
         0,
         {b("kept")}},
        {"subfolder skipped in files-only mode",
         [](const TempFolder& f) {
             add_with_sidecar(f, "kept");
             f.make_folder("Sub");  // no sidecar: it is never looked at
         },
         0,
         0,
         {b("kept")}},
        {"subfolder kept in game-folder mode",
         [](const TempFolder& f) {
             add_with_sidecar(f, "kept");
             // The trailing true makes a folder with a sidecar; in game-folder mode it is listed,
             // and it sorts before "kept" because 'L' is below 'k'.
             add_with_sidecar(f, "Levels", "", "", true);
         },
         1,
         0,
         {b("Levels"), b("kept")}},
        {"subfolder without sidecar kept in game-folder mode",
         [](const TempFolder& f) {
             add_with_sidecar(f, "kept");
             // In game-folder mode a subfolder without a sidecar is still listed, unlike a plain
             // file without one.
             f.make_folder("Sub");
         },
         1,
         0,
         {b("Sub"), b("kept")}},
        {"subfolder with a damaged sidecar fails game-folder mode",
         [](const TempFolder& f) {
             f.make_folder("Sub");
             // With the changed magic the sidecar cannot be read, and in game-folder mode that
             // fails the folder instead of skipping the subfolder.
             f.write_file(
                 "._Sub",
                 AppleDoubleWriter().magic(0x00051600u).finder_info(std::vector<uint8_t>(32, 1)).build());
         },
         1,
         1,
         {}},
        {"empty folder", [](const TempFolder&) {}, 0, 0, {}},
    };
    // Each case gets a fresh folder and its own catalog; the descriptor count taken around the
    // call shows the snapshot closes what it opened, whether it succeeds or fails.
    for (const SnapshotCase& c : cases) {
        TempFolder f;
        c.build(f);
        Catalog catalog{};
        int before = count_open_descriptors();
        EXPECT_EQ(catalog_snapshot(&catalog, f.fd(), c.includeFolders), c.expected) << c.what;
        EXPECT_EQ(count_open_descriptors(), before) << c.what;
        // The copy lets names() read the result, and the entries are then freed through catalog_
        // once per case.
        catalog_ = catalog;
        EXPECT_EQ(names(), c.names) << c.what << ": got " << dump();
        // A failed snapshot must leave the catalog empty, not partly filled.
        if (c.expected != 0) {
            EXPECT_EQ(catalog.entries, nullptr) << c.what;
            EXPECT_EQ(catalog.entryCount, 0u) << c.what;
        }
        classic_level_catalog_close(&catalog_);
    }
}

TEST_F(SnapshotTest, EntriesCarryFinderInfoHostNameAndIdentity) {
    // The entry's macName is the converted 'C','a','f',0x8E, while hostName keeps the original
    // host bytes.
    add_with_sidecar(folder_, "Cafe\xCC\x81", "LEVL", "XMaz", false, {1, 2, 3}, 0x8000);
    add_with_sidecar(folder_, "Music", "", "", true);
    ASSERT_EQ(macos_game_catalog_open(&catalog_, folder_.fd()), 0);
    ASSERT_EQ(catalog_.entryCount, 2u);
    // The file's name begins with 'C' and "Music" with 'M', so the file is entry 0 and the folder
    // is entry 1.
    const CatalogEntry& file = catalog_.entries[0];
    const CatalogEntry& music = catalog_.entries[1];
    EXPECT_STREQ(file.hostName, "Cafe\xCC\x81");
    auto info = finder_info_bytes("LEVL", "XMaz", 0x8000, 0x33);
    EXPECT_EQ(std::vector<uint8_t>(file.finderInfo, file.finderInfo + 16),
              std::vector<uint8_t>(info.begin(), info.begin() + 16));
    EXPECT_EQ(file.isFolder, 0);
    EXPECT_EQ(music.isFolder, 1);
    // macName holds one length byte and four name bytes, so bytes 5 through 31 must all be zero.
    EXPECT_EQ(std::vector<uint8_t>(file.macName + 5, file.macName + 32), std::vector<uint8_t>(27, 0))
        << "bytes after the name are zero";
    struct stat status {};
    // inode and device are checked against lstat of the host name, so each entry records the
    // identity of the file it listed.
    ASSERT_EQ(lstat(folder_.at("Cafe\xCC\x81").c_str(), &status), 0);
    EXPECT_EQ(file.inode, static_cast<uint64_t>(status.st_ino));
    EXPECT_EQ(file.device, static_cast<int64_t>(status.st_dev));
}

// Archives made on macOS often carry no sidecar for a plain folder.
TEST_F(SnapshotTest, FolderWithoutSidecarReadsAsZeroFinderInfo) {
    add_with_sidecar(folder_, "Levels", "fldr", "MACS", true);
    folder_.make_folder("Music");
    ASSERT_EQ(macos_game_catalog_open(&catalog_, folder_.fd()), 0);
    ASSERT_EQ(catalog_.entryCount, 2u);
    // "Levels" sorts before "Music", so entry 1 is the folder made without a sidecar.
    const CatalogEntry& music = catalog_.entries[1];
    EXPECT_EQ(music.isFolder, 1);
    EXPECT_EQ(std::vector<uint8_t>(music.finderInfo, music.finderInfo + 16), std::vector<uint8_t>(16, 0));
}

TEST_F(SnapshotTest, ManyEntriesGrowTheArray) {
    // Names f100 to f169 all have four bytes, so byte order matches numeric order; every neighbour
    // pair must compare strictly less, which also rules out duplicates.
    for (int i = 0; i < 70; ++i) add_with_sidecar(folder_, std::string("f") + std::to_string(100 + i));
    ASSERT_EQ(macos_level_catalog_open(&catalog_, folder_.fd()), 0);
    ASSERT_EQ(catalog_.entryCount, 70u);
    for (uint64_t i = 1; i < catalog_.entryCount; ++i) {
        EXPECT_LT(catalog_compare(&catalog_.entries[i - 1], &catalog_.entries[i]), 0);
    }
}

TEST_F(SnapshotTest, RefusesANonEmptyCatalogOrBadDescriptor) {
    add_with_sidecar(folder_, "a");
    ASSERT_EQ(macos_level_catalog_open(&catalog_, folder_.fd()), 0);
    CatalogEntry* kept = catalog_.entries;
    // A catalog that already holds entries is refused with 1, and its entries pointer is left as
    // it was.
    EXPECT_EQ(macos_level_catalog_open(&catalog_, folder_.fd()), 1);
    EXPECT_EQ(catalog_.entries, kept);
    Catalog other{};
    // A descriptor of -1 and a null catalog are each refused with 1.
    EXPECT_EQ(macos_level_catalog_open(&other, -1), 1);
    EXPECT_EQ(macos_level_catalog_open(nullptr, folder_.fd()), 1);
}

TEST_F(SnapshotTest, EntryReplacedBetweenListingAndOpenFailsTheFolder) {
    add_with_sidecar(folder_, "Level 1");
    folder_.write_text("intruder", "y");
    const int dirFd = folder_.fd();
    FaultInjection faults;
    // The hook runs just before the snapshot opens "Level 1" and renames "intruder" over it, so
    // the file opened is not the one the listing saw; the folder then fails and the catalog stays
    // empty.
    faults.before([dirFd](FsOp op, const std::string& name) {
        if (op == FsOp::Openat && name == "Level 1") {
            ::renameat(dirFd, "intruder", dirFd, "Level 1");
        }
    });
    EXPECT_EQ(macos_level_catalog_open(&catalog_, folder_.fd()), 1);
    EXPECT_EQ(catalog_.entryCount, 0u);
}

// One injected host failure: the operation, and which call of it fails, counting from 1.
struct HostFailure {
    const char* what;
    FsOp op;
    int nth;
};

TEST_F(SnapshotTest, HostFailuresFailTheFolder) {
    add_with_sidecar(folder_, "a");
    add_with_sidecar(folder_, "b");
    // Openat call 1 opens the folder itself and call 2 opens the first entry; Readdir call 2 fails
    // after one listing read has succeeded.
    const HostFailure cases[] = {
        {"open of the folder", FsOp::Openat, 1}, {"directory stream", FsOp::Fdopendir, 1},
        {"listing read", FsOp::Readdir, 2},      {"entry status", FsOp::Fstatat, 1},
        {"entry open", FsOp::Openat, 2},         {"open entry status", FsOp::Fstat, 2},
        {"sidecar read", FsOp::Pread, 1},
    };
    // Whichever step fails, the folder must fail, the count must stay zero and every descriptor
    // opened must be closed.
    for (const HostFailure& c : cases) {
        int before = count_open_descriptors();
        {
            // The injection is scoped so it is removed before the checks that follow.
            FaultInjection faults;
            faults.fail(c.op, c.nth, EIO, -1);
            EXPECT_EQ(macos_level_catalog_open(&catalog_, folder_.fd()), 1) << c.what;
        }
        EXPECT_EQ(catalog_.entryCount, 0u) << c.what;
        EXPECT_EQ(count_open_descriptors(), before) << c.what;
    }
}

TEST(CatalogCompare, SignOfTheOrder) {
    CatalogEntry a{}, b2{};
    // "AB" against "B": the first bytes differ and 'A' is lower, so the result is negative
    // whatever the lengths.
    a.macName[0] = 2, a.macName[1] = 'A', a.macName[2] = 'B';
    b2.macName[0] = 1, b2.macName[1] = 'B';
    EXPECT_LT(catalog_compare(&a, &b2), 0);
    EXPECT_GT(catalog_compare(&b2, &a), 0);
    // b2 becomes "A", a prefix of "AB".
    b2.macName[0] = 1, b2.macName[1] = 'A';
    EXPECT_GT(catalog_compare(&a, &b2), 0) << "the longer name sorts after its prefix";
    EXPECT_EQ(catalog_compare(&a, &a), 0);
    // 0x8E is above 'A' (0x41) only as an unsigned byte; a signed comparison would read it as
    // negative and reverse the sign.
    b2.macName[1] = 0x8E;
    EXPECT_LT(catalog_compare(&a, &b2), 0) << "bytes compare unsigned";
}

}  // namespace
