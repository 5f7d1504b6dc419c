/*
 * Checks the only two on-disk images the preferences code takes: the empty resource file, and one
 * holding a single 1568-byte data block. Both are written out here field by field and compared
 * with preferences_image_build. One shared table of altered images then drives three things: the
 * validator, the open trap and the host's file-kind probe, so all three must agree on every case.
 * Further tables cover refused open arguments, links, folders and FIFOs. The last test covers the
 * FindFolder and FSMakeFSSpec traps that lead to the file.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/toolbox/files/preferences_file_test_fixture.h"

namespace {

// Stores x most significant byte first, the big-endian order of the resource file format.
void be32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (24 - 8 * i));
}
void be16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x >> 8);
    v[at + 1] = static_cast<uint8_t>(x);
}

// The images written out field by field from their layout, independently of
// the code that builds them.
std::vector<uint8_t> literal_empty() {
    // Empty image layout: a 256-byte header area whose first 16 bytes give data offset 256, map
    // offset 256, data length 0 and map length 30. The 30-byte map then opens with the same 16
    // bytes, and 256 + 30 = 286.
    std::vector<uint8_t> v(286, 0);
    for (size_t at : {size_t{0}, size_t{256}}) {
        be32(v, at, 256), be32(v, at + 4, 256), be32(v, at + 8, 0), be32(v, at + 12, 30);
    }
    // Within the map: type list at offset 28, name list at offset 30, and a type count minus one
    // of 0xFFFF, meaning no types.
    be16(v, 280, 28), be16(v, 282, 30), be16(v, 284, 0xFFFF);
    return v;
}

std::vector<uint8_t> literal_full(const std::vector<uint8_t>& data) {
    // Data starts at 256 with a 4-byte length of 1568 ahead of the record, so data length is 1572
    // and the map begins at 256 + 1572 = 1828. The map's 50 bytes end the file at 1878.
    std::vector<uint8_t> v(1878, 0);
    for (size_t at : {size_t{0}, size_t{1828}}) {
        be32(v, at, 256), be32(v, at + 4, 1828), be32(v, at + 8, 1572), be32(v, at + 12, 50);
    }
    be32(v, 256, 1568);
    std::copy(data.begin(), data.end(), v.begin() + 260);
    // After the map's 16-byte header copy: type list at 28, name list at 50 (the map's end, so
    // there are no names), and type count minus one 0, meaning one type.
    be16(v, 1852, 28), be16(v, 1854, 50), be16(v, 1856, 0);
    be32(v, 1858, 0x50726566u);
    // The single type has count minus one 0 and its reference list 10 bytes into the type list.
    // The reference has ID 128 and name offset 0xFFFF, meaning no name. Its attributes, data
    // offset and stored handle stay zero through byte 1877.
    be16(v, 1862, 0), be16(v, 1864, 10), be16(v, 1866, 128), be16(v, 1868, 0xFFFF);
    return v;
}

TEST(PreferencesImage, BuildsExactlyTheTwoImages) {
    std::vector<uint8_t> built(286);
    // A null data pointer asks for the empty image.
    preferences_image_build(built.data(), built.size(), nullptr);
    EXPECT_EQ(built, literal_empty()) << hex_bytes(built);
    std::vector<uint8_t> data(1568);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ 0x5A);
    // Pre-filling with 0xCC shows that the builder writes every byte, zero and reserved fields
    // included.
    built.assign(1878, 0xCC);
    preferences_image_build(built.data(), built.size(), data.data());
    EXPECT_EQ(built, literal_full(data));
}

struct ValidationCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool valid;
};

// Takes v by value, so each case gets its own altered copy and the base images stay intact.
std::vector<uint8_t> changed(std::vector<uint8_t> v, size_t at, uint8_t value) {
    v[at] = value;
    return v;
}

std::vector<ValidationCase> validation_cases() {
    std::vector<uint8_t> anyData(1568, 0xA7);
    auto full = literal_full(anyData);
    auto empty = literal_empty();
    auto grown = empty;
    grown.push_back(0);
    // Record data of 0xA7 and of all zeros are both accepted, so only the surrounding structure
    // decides. Each refusal changes one byte: 1861 is the type's last byte, 1867 turns ID 128 into
    // 129, and 1869 makes the name offset 0xFF00. 259 turns data length 0x620 (1568) into 0x621
    // (1569), 1831 alters the map's copy of the data offset, 100 and 17 sit in the reserved
    // header, and 1877 is in the stored handle.
    return {
        {"empty image", empty, true},
        {"one-resource image", full, true},
        {"one-resource image, zero data", literal_full(std::vector<uint8_t>(1568, 0)), true},
        {"type 'PreF'", changed(full, 1861, 'F'), false},
        {"resource ID 129", changed(full, 1867, 129), false},
        {"named resource", changed(full, 1869, 0x00), false},
        {"resource attributes set", changed(full, 1870, 0x20), false},
        {"data length 1,569", changed(full, 259, 0x21), false},
        {"map copy differs", changed(full, 1831, 0x01), false},
        {"reserved byte set", changed(full, 100, 0x01), false},
        {"handle stored on disk", changed(full, 1877, 0x01), false},
        {"empty image with a type", changed(empty, 285, 0x00), false},
        {"empty image reserved byte", changed(empty, 17, 0x01), false},
        {"287 bytes", grown, false},
        {"zero bytes", {}, false},
    };
}

// A 287-byte image fails even though its first 286 bytes are a valid empty image, so trailing
// bytes are not ignored.
TEST(PreferencesImage, ValidationTable) {
    for (const ValidationCase& c : validation_cases()) {
        EXPECT_EQ(preferences_image_valid(c.bytes.data(), c.bytes.size()), c.valid) << c.what;
    }
}

TEST_F(PreferencesFileTest, OpenAcceptsOnlyTheTwoImages) {
    for (const ValidationCase& c : validation_cases()) {
        folder_.write_file("Mazzle Data", c.bytes);
        // Comparing the descriptor count before and after catches a descriptor left open on either
        // the accepting or the refusing path.
        int before = count_open_descriptors();
        int status = open(2);
        EXPECT_EQ(status, c.valid ? 0 : 2) << c.what;
        if (status == 0) {
            EXPECT_EQ(s().r[3], 2u) << c.what;
            EXPECT_EQ(resError_, 0) << c.what;
            EXPECT_EQ(file_.imageSize, c.bytes.size()) << c.what;
            EXPECT_EQ(chain_->fileCount, 1u) << c.what;
            // The chain serves the same fork bytes that the session holds in its image.
            EXPECT_EQ(chain_->files[0].forkBytes, file_.image) << c.what;
            EXPECT_EQ(close_file(), 0) << c.what;
            EXPECT_EQ(chain_->fileCount, 0u) << c.what;
        } else {
            EXPECT_EQ(file_.isOpen, 0u) << c.what;
            EXPECT_EQ(chain_->fileCount, 0u) << c.what;
        }
        EXPECT_EQ(count_open_descriptors(), before) << c.what;
    }
}

// What the host tells the user about a refused file agrees with the open:
// every image it refuses reads as unrecognised, every one it takes as known.
TEST_F(PreferencesFileTest, KindAgreesWithWhatTheOpenAccepts) {
    // With no file the probe answers kMissing. Accepted cases split by size: 286 bytes is the
    // empty image, and the other accepted size, 1878, is the full one.
    EXPECT_EQ(preferences_file_kind(folder_.fd()), PreferencesFileKind::kMissing);
    for (const ValidationCase& c : validation_cases()) {
        folder_.write_file("Mazzle Data", c.bytes);
        const PreferencesFileKind kind = preferences_file_kind(folder_.fd());
        if (!c.valid) {
            EXPECT_EQ(kind, PreferencesFileKind::kUnrecognised) << c.what;
        } else {
            EXPECT_EQ(kind, c.bytes.size() == 286 ? PreferencesFileKind::kEmptyImage
                                                  : PreferencesFileKind::kFullImage)
                << c.what;
        }
    }
    // A symlink to a valid empty image, or a folder under the name, reads as unrecognised, so the
    // probe does not follow links.
    folder_.remove("Mazzle Data");
    folder_.write_file("real", literal_empty());
    folder_.make_symlink("real", "Mazzle Data");
    EXPECT_EQ(preferences_file_kind(folder_.fd()), PreferencesFileKind::kUnrecognised) << "link";
    folder_.remove("Mazzle Data");
    folder_.make_folder("Mazzle Data");
    EXPECT_EQ(preferences_file_kind(folder_.fd()), PreferencesFileKind::kUnrecognised) << "folder";
}

TEST_F(PreferencesFileTest, OpenRefusesLinksFoldersAndFifosWithoutHanging) {
    folder_.write_file("real", literal_empty());
    folder_.make_symlink("real", "Mazzle Data");
    EXPECT_EQ(open(2), 2) << "link";
    folder_.remove("Mazzle Data");
    folder_.make_folder("Mazzle Data");
    EXPECT_EQ(open(2), 2) << "folder";
    folder_.remove("Mazzle Data");
    folder_.make_fifo("Mazzle Data");
    // Opening a FIFO could block, so both opens run in a child process with a 5-second alarm. If
    // they hang, SIGALRM kills the child and WIFSIGNALED fails the test instead of stalling it.
    // The child exits 0 only if both permissions are refused.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(5);
        _exit(open(1) == 2 && open(2) == 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "FSpOpenResFile hung on a FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// One open attempt: the FSSpec's guest address, the permission, the spec's volume, parent and
// name, and the status expected back.
struct OpenRefusal {
    const char* what;
    uint32_t spec;
    uint32_t permission;
    uint16_t vRef;
    uint32_t parent;
    std::string name;
    int status;
};

TEST_F(PreferencesFileTest, OpenArgumentTable) {
    folder_.write_file("Mazzle Data", literal_full(std::vector<uint8_t>(1568, 1)));
    // A bad permission, volume, parent or name gives 2, and the name match is case-sensitive. A
    // misaligned spec, or one that runs past guest memory, gives 1.
    const OpenRefusal cases[] = {
        {"permission 3", kPrefsSpec, 3, 0xFFF7u, 4, "Mazzle Data", 2},
        {"permission 0", kPrefsSpec, 0, 0xFFF7u, 4, "Mazzle Data", 2},
        {"wrong volume", kPrefsSpec, 1, 0xFFD6u, 4, "Mazzle Data", 2},
        {"wrong parent", kPrefsSpec, 1, 0xFFF7u, 3, "Mazzle Data", 2},
        {"other name", kPrefsSpec, 1, 0xFFF7u, 4, "Mazzle Datb", 2},
        {"lower case", kPrefsSpec, 1, 0xFFF7u, 4, "mazzle data", 2},
        {"odd specification", kPrefsSpec + 1, 1, 0xFFF7u, 4, "Mazzle Data", 1},
        {"specification past the end", kGuestBase + kPrefsGuestSize - 68, 1, 0xFFF7u, 4, "Mazzle Data", 1},
    };
    for (const OpenRefusal& c : cases) {
        // An FSSpec takes 70 bytes (2 for the volume, 4 for the parent, 64 for the name). The
        // past-the-end case, 68 bytes from the end, is therefore left unwritten, and the standard
        // spec is restored after every case.
        if (c.spec + 70 <= kGuestBase + kPrefsGuestSize) write_spec(c.spec, c.vRef, c.parent, c.name);
        s().r[3] = c.spec, s().r[4] = c.permission;
        EXPECT_EQ(classic_preferences_open(&s(), &folder_record_, chain_.get(), &file_, 2, &resError_),
                  c.status)
            << c.what;
        EXPECT_EQ(file_.isOpen, 0u) << c.what;
        write_spec(kPrefsSpec, 0xFFF7u, 4, "Mazzle Data");
    }
    // With a valid spec and permission, a reference number of 1 is still refused.
    s().r[3] = kPrefsSpec, s().r[4] = 1;
    EXPECT_EQ(classic_preferences_open(&s(), &folder_record_, chain_.get(), &file_, 1, &resError_), 2)
        << "reference number below 2";
    // The low byte 1 of 0xFFFFFF01 opens read-only, and the upper bits are ignored, so writable
    // stays 0.
    EXPECT_EQ(open(0xFFFFFF01u), 0) << "only the low byte is the permission";
    EXPECT_EQ(file_.writable, 0u);
    // A second open while the file is still open is refused.
    EXPECT_EQ(open(1), 2) << "already open";
}

TEST_F(PreferencesFileTest, FindFolderAndFSMakeFSSpec) {
    // Loads FindFolder's arguments into r3 to r7: volume, folder type, create flag, and the guest
    // addresses that receive the volume and the directory.
    auto find = [&](uint32_t vRef, uint32_t type, uint32_t create, uint32_t refAt, uint32_t dirAt) {
        s().r[3] = vRef, s().r[4] = type, s().r[5] = create, s().r[6] = refAt, s().r[7] = dirAt;
        return classic_find_preferences(&s(), &folder_record_);
    };
    const uint32_t ref = kGuestBase + 0x302, dir = kGuestBase + 0x308;
    // Success leaves r3 at 0 and stores volume 0xFFF7 and directory 4, the same pair the spec
    // tables use.
    ASSERT_EQ(find(0xFFFF8000u, kPreferencesFolderType, 0, ref, dir), 0);
    EXPECT_EQ(s().r[3], 0u);
    EXPECT_EQ(guest_.read16(ref), 0xFFF7u);
    EXPECT_EQ(guest_.read32(dir), 4u);
    // The directory pointer must be a multiple of 4 and the volume pointer even, otherwise the
    // status is 1. A create request, another folder type or another volume is refused with 2.
    EXPECT_EQ(find(0x8000, kPreferencesFolderType, 0, ref, dir + 2), 1)
        << "directory pointer not a multiple of 4";
    EXPECT_EQ(find(0x8000, kPreferencesFolderType, 0, ref + 1, dir), 1) << "odd vRefNum pointer";
    EXPECT_EQ(find(0x8000, kPreferencesFolderType, 1, ref, dir), 2) << "create flag";
    EXPECT_EQ(find(0x8000, 0x74656D70u, 0, ref, dir), 2) << "'temp' folder";
    EXPECT_EQ(find(0xFFF7u, kPreferencesFolderType, 0, ref, dir), 2) << "another volume";

    const uint32_t name = kGuestBase + 0x400, spec = kGuestBase + 0x500;
    put_pascal(guest_, name, "Mazzle Data");
    // FSMakeFSSpec takes the volume, directory, Pascal name and spec address in r3 to r6. It fills
    // the spec even when the file is missing.
    s().r[3] = 0xFFF7u, s().r[4] = 4, s().r[5] = name, s().r[6] = spec;
    ASSERT_EQ(classic_preferences_fsspec(&s(), &folder_record_), 0);
    // 0xFFFFFFD5 is -43 seen as a 32-bit register value.
    EXPECT_EQ(s().r[3], 0xFFFFFFD5u) << "fnfErr while the file is missing";
    EXPECT_EQ(s().r[4], 4u) << "the caller's registers other than r3 are untouched";
    EXPECT_EQ(guest_.read16(spec), 0xFFF7u);
    EXPECT_EQ(guest_.read32(spec + 2), 4u);
    EXPECT_EQ(get_pascal(guest_, spec + 6), "Mazzle Data");
    folder_.write_file("Mazzle Data", literal_empty());
    s().r[3] = 0xFFF7u;
    ASSERT_EQ(classic_preferences_fsspec(&s(), &folder_record_), 0);
    EXPECT_EQ(s().r[3], 0u) << "the empty image is present for FSMakeFSSpec";
    // An empty name makes the spec name the folder itself: parent 2, name "Preferences".
    put_pascal(guest_, name, "");
    s().r[3] = 0xFFF7u;
    ASSERT_EQ(classic_preferences_fsspec(&s(), &folder_record_), 0);
    EXPECT_EQ(guest_.read32(spec + 2), 2u);
    EXPECT_EQ(get_pascal(guest_, spec + 6), "Preferences");
    // Directory 3 is not the preferences folder, so the trap refuses with 2.
    s().r[3] = 0xFFF7u, s().r[4] = 3;
    EXPECT_EQ(classic_preferences_fsspec(&s(), &folder_record_), 2);
}

}  // namespace
