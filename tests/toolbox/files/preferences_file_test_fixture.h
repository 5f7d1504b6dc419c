// Shared fixture of the preferences-file tests: a data folder, guest memory
// with one heap zone, an empty resource chain and deterministic temporary names.
#pragma once

#include <sys/stat.h>

#include <memory>

#include "tests/kit/catalog_test_folder.h"
#include "tests/platform/fault_injection.h"
#include "toolbox/files/preferences_file.h"

// The guest spans 0x20000 bytes (128 KiB), and the zone that SetUp builds takes its upper 0x10000,
// from kZoneBase up to the guest's end.
inline constexpr uint32_t kPrefsGuestSize = 0x20000u;
// This is the guest address of the file specification: write_spec fills it, and open, missing_open
// and create pass it in r3.
inline constexpr uint32_t kPrefsSpec = kGuestBase + 0x100;
inline constexpr uint32_t kZoneBase = kGuestBase + 0x10000u;

// Hands out 0x1000 plus the counter, then increments the counter, so one test sees the names
// 0x1000, 0x1001, 0x1002 and so on.
inline uint32_t counting_temporary_names(void* context) {
    return 0x1000u + (*static_cast<uint32_t*>(context))++;
}

// Each test starts with a fresh resource chain, a newly initialised zone, a name counter at 0 and
// a specification naming the preferences file. TearDown undoes the open file and the name hook, so
// nothing carries into the next test.
class PreferencesFileTest : public TempFolderTest {
  protected:
    PreferencesFileTest()
        : guest_(kGuestBase, kPrefsGuestSize), chain_(std::make_unique<ClassicResources>()) {}
    void SetUp() override {
        TempFolderTest::SetUp();
        // The record's -9 and 4 match the volume 0xFFF7 (-9 as 16 bits) and the parent 4 that are
        // written into the specification below.
        folder_record_ = {folder_.fd(), -9, 4, 1};
        *chain_ = ClassicResources{};
        zone_ = std::make_unique<ClassicHeap>();
        ASSERT_EQ(classic_heap_init(zone_.get(), &guest_.state(), kZoneBase, 0x10000u), 0);
        // The hook keeps a pointer to nameCounter_, so TearDown must put the random source back
        // before this fixture is destroyed.
        classic_preferences_set_temporary_names({counting_temporary_names, &nameCounter_});
        write_spec(kPrefsSpec, 0xFFF7u, 4, kPreferencesFileName);
    }
    void TearDown() override {
        // 2 is the file reference number that open passes, so only an open file is removed from
        // the chain before its record is disposed.
        if (file_.isOpen) classic_res_remove_file(chain_.get(), 2);
        classic_preferences_resource_dispose(&file_);
        classic_preferences_set_temporary_names(temporary_names_random());
        TempFolderTest::TearDown();
    }

    // The specification holds a 16-bit volume at +0, then the 32-bit parent as two 16-bit halves
    // at +2 and +4 with the high half first, then a Pascal name at +6. Parent 4 writes 0x0000 and
    // then 0x0004.
    void write_spec(uint32_t at, uint16_t vRef, uint32_t parent, const std::string& name) {
        guest_.write16(at, vRef);
        guest_.write16(at + 2, parent >> 16);
        guest_.write16(at + 4, parent & 0xFFFF);
        put_pascal(guest_, at + 6, name);
    }
    GuestState& s() { return guest_.state(); }
    int open(uint32_t permission) {
        s().r[3] = kPrefsSpec, s().r[4] = permission;
        return classic_preferences_open(&s(), &folder_record_, chain_.get(), &file_, 2, &resError_);
    }
    int missing_open() {
        s().r[3] = kPrefsSpec, s().r[4] = 1;
        return classic_preferences_missing_open(&s(), &folder_record_, &resError_);
    }
    int create() {
        s().r[3] = kPrefsSpec, s().r[4] = kPreferencesCreator, s().r[5] = kPreferencesFileType, s().r[6] = 0;
        return classic_preferences_create(&s(), &folder_record_, &resError_);
    }
    // A new 1,568-byte handle in the zone holding `seed`-derived bytes.
    uint32_t new_record(uint8_t seed, uint32_t size = kPrefRecordBytes) {
        // A failed allocation is only recorded here; the helper still reads r3 and returns it.
        EXPECT_EQ(classic_new_handle(zone_.get(), &s(), size, 1), 0);
        uint32_t handle = s().r[3];
        uint32_t address = guest_.read32(handle);
        // Byte i is seed + 3i modulo 256, so seed 5 gives 5, 8, 11 and so on; full_image uses the
        // same formula, so the two agree.
        for (uint32_t i = 0; i < size; ++i) guest_.write8(address + i, static_cast<uint8_t>(seed + i * 3));
        return handle;
    }
    int add(uint32_t handle) {
        s().r[3] = handle;
        return classic_preferences_add(&file_, chain_.get(), zone_.get(), &s(), handle, &resError_);
    }
    int changed(uint32_t handle) {
        return classic_preferences_changed(&file_, chain_.get(), zone_.get(), &s(), handle, &resError_);
    }
    int update() {
        return classic_preferences_update(&file_, chain_.get(), zone_.get(), &s(), folder_.fd(), &resError_);
    }
    int close_file() {
        return classic_preferences_close(&file_, chain_.get(), zone_.get(), &s(), folder_.fd(), &resError_);
    }
    // The image a record with `seed` bytes must produce.
    static std::vector<uint8_t> full_image(uint8_t seed) {
        std::vector<uint8_t> data(kPrefRecordBytes);
        for (uint32_t i = 0; i < kPrefRecordBytes; ++i) data[i] = static_cast<uint8_t>(seed + i * 3);
        std::vector<uint8_t> image(kPreferencesFullImageBytes);
        // Builds the expected image from the record bytes; empty_image passes nullptr instead, for
        // a file that holds no record.
        preferences_image_build(image.data(), image.size(), data.data());
        return image;
    }
    static std::vector<uint8_t> empty_image() {
        std::vector<uint8_t> image(kPreferencesEmptyImageBytes);
        preferences_image_build(image.data(), image.size(), nullptr);
        return image;
    }
    // Simulates the end of a session: the open file is dropped unsaved.
    void end_session() {
        if (file_.isOpen) classic_res_remove_file(chain_.get(), 2);
        classic_preferences_resource_dispose(&file_);
        // Loaded resources are wiped and the zone is initialised again, so no handle or resource
        // from the session survives into the next open.
        for (LoadedResource& r : chain_->loaded) r = {};
        ASSERT_EQ(classic_heap_init(zone_.get(), &guest_.state(), kZoneBase, 0x10000u), 0);
        // Goes back to the 0x7777 that the member starts with, so a later call that never writes
        // resError_ shows up as unchanged.
        resError_ = 0x7777;
    }

    GuestMemoryFixture guest_;
    std::unique_ptr<ClassicResources> chain_;
    std::unique_ptr<ClassicHeap> zone_;
    PreferencesFolder folder_record_{};
    PreferencesFile file_{};
    int16_t resError_ = 0x7777;
    uint32_t nameCounter_ = 0;
};
