// The preferences file as the game's first run and a later start drive it
// through the dispatcher: the exact bytes written, and the record read back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/session/dispatch/test_support.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;

constexpr uint32_t kFoundVRef = kScratch;
constexpr uint32_t kFoundDirID = kScratch + 4;
constexpr uint32_t kName = kScratch + 16;
constexpr uint32_t kSpec = kScratch + 64;
// Size of the record the game saves as resource 'Pref' 128.
constexpr uint32_t kRecordBytes = 1568;

// Writes value big-endian in width bytes; put_be(bytes, 280, 28, 2) gives bytes[280] = 0 and
// bytes[281] = 28.
void put_be(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// The two file images, written out field by field.
std::vector<uint8_t> empty_image() {
    // 286 bytes: the 16-byte header at offset 0 and again at the map's start, 256, both giving
    // data at 256 of length 0 and a map at 256 of length 30, so 256 + 0 + 30 = 286.
    std::vector<uint8_t> bytes(286, 0);
    for (size_t at : {size_t{0}, size_t{256}}) {
        put_be(bytes, at + 0, 256, 4);
        put_be(bytes, at + 4, 256, 4);
        put_be(bytes, at + 8, 0, 4);
        put_be(bytes, at + 12, 30, 4);
    }
    // Offsets 280, 282 and 284 are the map's start, 256, plus 24, 26 and 28.
    put_be(bytes, 280, 28, 2);
    put_be(bytes, 282, 30, 2);
    put_be(bytes, 284, 0xFFFF, 2);
    return bytes;
}

std::vector<uint8_t> record_image(const std::vector<uint8_t>& record) {
    // 1878 bytes: the data area runs from 256 for 1572 bytes, a 4-byte length and the record,
    // ending at 1828, where the 50-byte map starts.
    std::vector<uint8_t> bytes(1878, 0);
    for (size_t at : {size_t{0}, size_t{1828}}) {
        put_be(bytes, at + 0, 256, 4);
        put_be(bytes, at + 4, 1828, 4);
        put_be(bytes, at + 8, 1572, 4);
        put_be(bytes, at + 12, 50, 4);
    }
    put_be(bytes, 256, kRecordBytes, 4);
    std::memcpy(bytes.data() + 260, record.data(), kRecordBytes);
    // Map fields at 1828 + 24 and onward; bytes never written stay zero from the vector's
    // construction.
    put_be(bytes, 1852, 28, 2);
    put_be(bytes, 1854, 50, 2);
    put_be(bytes, 1856, 0, 2);
    put_be(bytes, 1858, resource_type("Pref"), 4);
    put_be(bytes, 1862, 0, 2);
    put_be(bytes, 1864, 10, 2);
    // The record's ID, 128, inside the map's reference entry.
    put_be(bytes, 1866, 128, 2);
    put_be(bytes, 1868, 0xFFFF, 2);
    return bytes;
}

std::vector<uint8_t> record_pattern() {
    std::vector<uint8_t> record(kRecordBytes);
    // Each byte is (i * 13 + 7) mod 256, e.g. i = 0 gives 7, i = 1 gives 20 and i = 20 gives 11,
    // so a shifted or truncated copy shows up.
    for (uint32_t i = 0; i < kRecordBytes; ++i) record[i] = static_cast<uint8_t>(i * 13 + 7);
    return record;
}

// Returns the index of the first unequal byte, or the shorter size when one vector is a prefix of
// the other, so equal vectors give their size.
size_t first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

class PreferencesFlowTest : public DispatchTest {
  public:
    // Loads the registers, checks which route the dispatcher picks before dispatching, then
    // requires status 0 and a resume at kResume; any failure stops the helper.
    void serve(const char* what, uint32_t stub, std::initializer_list<std::pair<int, uint32_t>> registers,
               DispatchRoute expected) {
        for (const auto& [n, value] : registers) g().r[n] = value;
        g().lr = kCallerLr;
        const DispatchRoute actual = dispatch_select(session, &g(), stub);
        ASSERT_TRUE(same_route(actual, expected)) << what << ": " << route_text(actual);
        uint32_t pc = stub;
        ASSERT_EQ(exploration_dispatch(session, &g(), &pc), 0u) << what;
        ASSERT_EQ(pc, kResume) << what;
    }

    uint32_t res_error() {
        serve("ResError", st::ResError, {}, arm(73));
        return g().r[3];
    }

    // FindFolder and the file's specification, as the game starts.
    void locate(uint32_t expectedResult) {
        // FindFolder writes the folder's vRef and dirID, and FSMakeFSSpec's r3 then answers fnfErr
        // while the file is missing and 0 once it exists.
        serve("FindFolder", st::FindFolder,
              {{3, 0xFFFF8000u}, {4, resource_type("pref")}, {5, 0}, {6, kFoundVRef}, {7, kFoundDirID}},
              arm(64));
        EXPECT_EQ(mem().read16(kFoundVRef), 0xFFF7u);
        EXPECT_EQ(mem().read32(kFoundDirID), 4u);
        write_pascal(kName, "Mazzle Data");
        serve("FSMakeFSSpec", st::FSMakeFSSpec, {{3, 0xFFF7u}, {4, 4}, {5, kName}, {6, kSpec}}, arm(64));
        EXPECT_EQ(g().r[3], expectedResult);
    }

    // Resolves the handle in the given zone to an address and size and copies the block out byte
    // by byte.
    std::vector<uint8_t> handle_bytes(ClassicHeap& zone, uint32_t handle) {
        uint32_t address = 0, size = 0;
        EXPECT_EQ(classic_heap_resolve(&zone, &g(), handle, &address, &size), 0);
        std::vector<uint8_t> bytes(size);
        for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(mem().read8(address + i));
        return bytes;
    }

    // The game's first run: no file, so it creates one and saves its record.
    void first_run(const std::vector<uint8_t>& record) {
        locate(0xFFFFFFD5u);  // fnfErr
        serve("FSpOpenResFile of the missing file", st::FSpOpenResFile, {{3, kSpec}, {4, 1}}, arm(69));
        // The failed open answers a refnum of -1, and ResError then reports fnfErr.
        EXPECT_EQ(g().r[3], 0xFFFFFFFFu);
        EXPECT_EQ(res_error(), 0xFFFFFFD5u);
        serve("FSpCreateResFile", st::FSpCreateResFile,
              {{3, kSpec}, {4, resource_type("XMaz")}, {5, resource_type("pref")}, {6, 0}}, arm(72));
        EXPECT_EQ(res_error(), 0u);
        // Creating the file writes the empty image at once, before any record is added.
        EXPECT_EQ(ground.dataFolder.read_file("Mazzle Data"), empty_image());
        serve("FSpOpenResFile for writing", st::FSpOpenResFile, {{3, kSpec}, {4, 2}}, arm(69));
        EXPECT_EQ(g().r[3], 2u);
        serve("the record's handle", st::NewHandleClear, {{3, kRecordBytes}}, kMemoryBridge);
        const uint32_t handle = g().r[3];
        uint32_t address = 0, size = 0;
        ASSERT_EQ(classic_heap_resolve(&session->zoneA, &g(), handle, &address, &size), 0);
        // The record is written into the handle's block through guest memory, the way the game
        // itself fills it.
        for (uint32_t i = 0; i < kRecordBytes; ++i) mem().write8(address + i, record[i]);
        serve("AddResource", st::AddResource, {{3, handle}, {4, resource_type("Pref")}, {5, 128}, {6, 0}},
              arm(76));
        serve("UpdateResFile", st::UpdateResFile, {{3, 2}}, arm(78));
        serve("CloseResFile", st::CloseResFile, {{3, 2}}, arm(79));
        // CloseResFile leaves the preferences file marked closed.
        EXPECT_EQ(session->preferencesFile.isOpen, 0u);
    }

    // A first run saves `record`; a second start opens the file with
    // `permission` and gets the record's handle.
    uint32_t load_saved_record(const std::vector<uint8_t>& record, uint32_t permission) {
        first_run(record);
        // A fresh session on the same data folder, so the file the first run wrote is found, which
        // is why locate expects 0.
        ground.destroy();
        SetUp();
        locate(0);
        serve("FSpOpenResFile", st::FSpOpenResFile, {{3, kSpec}, {4, permission}}, arm(69));
        serve("GetResource 'Pref' 128", st::GetResource, {{3, resource_type("Pref")}, {4, 128}}, arm(70));
        return g().r[3];
    }
};

TEST_F(PreferencesFlowTest, FirstRunWritesTheExactFileAndASecondStartReadsItBack) {
    const std::vector<uint8_t> record = record_pattern();
    first_run(record);
    const std::vector<uint8_t> written = ground.dataFolder.read_file("Mazzle Data");
    const std::vector<uint8_t> expected = record_image(record);
    ASSERT_EQ(written.size(), 1878u);
    EXPECT_EQ(written, expected) << "first difference at byte " << first_difference(written, expected);
    EXPECT_EQ(ground.dataFolder.names(), std::vector<std::string>{"Mazzle Data"})
        << "a temporary file was left";

    // A second start of the game on the same data folder.
    ground.destroy();
    SetUp();
    locate(0);
    serve("FSpOpenResFile", st::FSpOpenResFile, {{3, kSpec}, {4, 2}}, arm(69));
    EXPECT_EQ(g().r[3], 2u);
    serve("GetResource 'Pref' 128", st::GetResource, {{3, resource_type("Pref")}, {4, 128}}, arm(70));
    const uint32_t handle = g().r[3];
    // The loaded record lives in zoneA, the zone whose handles the checks below read.
    EXPECT_EQ(session->preferencesZone, &session->zoneA);
    EXPECT_EQ(handle_bytes(session->zoneA, handle), record);
    serve("SetHandleSize of the record", st::SetHandleSize, {{3, handle}, {4, kRecordBytes}}, arm(23));
    serve("DetachResource of the record", st::DetachResource, {{3, handle}}, arm(23));
    // Once detached, the handle is no longer a resource: a second DetachResource is refused, and
    // SetHandleSize goes to the memory bridge instead of arm 23.
    EXPECT_TRUE(same_route(route(st::DetachResource, {{3, handle}}), kRefused)) << "detached twice";
    EXPECT_TRUE(same_route(route(st::SetHandleSize, {{3, handle}, {4, kRecordBytes}}), kMemoryBridge))
        << "the detached handle is the game's own";
    serve("CloseResFile", st::CloseResFile, {{3, 2}}, arm(79));
    EXPECT_EQ(handle_bytes(session->zoneA, handle), record) << "the detached record must outlive the file";
    // The file is left byte for byte as the first run wrote it.
    EXPECT_EQ(ground.dataFolder.read_file("Mazzle Data"), expected) << "a clean close writes nothing";
}

// A loaded resource disposed of with DisposeHandle leaves the table: its
// master pointer goes to the next new handle, which is then the game's own.
TEST_F(PreferencesFlowTest, DisposedRecordIsLoadedAfreshAndTheCloseSparesItsSuccessor) {
    const std::vector<uint8_t> record = record_pattern();
    const uint32_t disposed = load_saved_record(record, 2);
    serve("DisposeHandle of the record", st::DisposeHandle, {{3, disposed}}, kMemoryBridge);
    serve("a new handle", st::NewHandleClear, {{3, 8}}, kMemoryBridge);
    const uint32_t successor = g().r[3];
    // The new handle takes the disposed record's master pointer, so it has the same value as the
    // old handle.
    ASSERT_EQ(successor, disposed) << "master pointers are reused lowest first";
    serve("GetResource 'Pref' 128 again", st::GetResource, {{3, resource_type("Pref")}, {4, 128}}, arm(70));
    // A second GetResource must load the record into a new block rather than return the reused
    // handle.
    EXPECT_NE(g().r[3], successor) << "answered with an unrelated block";
    EXPECT_EQ(handle_bytes(session->zoneA, g().r[3]), record);
    serve("CloseResFile", st::CloseResFile, {{3, 2}}, arm(79));
    // The successor's 8 zeroed bytes must survive the close.
    EXPECT_EQ(handle_bytes(session->zoneA, successor), std::vector<uint8_t>(8, 0))
        << "the close disposed of a block it does not own";
}

// Arm 23 works in the zone the record was loaded into, and only shrinks in place.
TEST_F(PreferencesFlowTest, RecordHandleSizeChangesInItsZone) {
    const uint32_t handle = load_saved_record(record_pattern(), 1);
    serve("SetHandleSize smaller", st::SetHandleSize, {{3, handle}, {4, 100}}, arm(23));
    EXPECT_EQ(handle_bytes(session->zoneA, handle).size(), 100u);
    // Growing to 0x00FFFFFF fails with status 2 and leaves pc at the stub.
    const Outcome out = call(st::SetHandleSize, {{3, handle}, {4, 0x00FFFFFFu}});
    EXPECT_EQ(out.status, 2u) << "growth past the zone";
    EXPECT_EQ(out.pc, st::SetHandleSize);
}

// An empty file has no record: the preferences arm answers its miss with 1,
// where the general resource bridge would hand back nil.
TEST_F(PreferencesFlowTest, MissingRecordInAnOpenFileAnswersOne) {
    locate(0xFFFFFFD5u);
    serve("FSpCreateResFile", st::FSpCreateResFile,
          {{3, kSpec}, {4, resource_type("XMaz")}, {5, resource_type("pref")}, {6, 0}}, arm(72));
    serve("FSpOpenResFile", st::FSpOpenResFile, {{3, kSpec}, {4, 2}}, arm(69));
    const Outcome out = call(st::GetResource, {{3, resource_type("Pref")}, {4, 128}});
    EXPECT_EQ(out.status, 1u);
    EXPECT_EQ(out.pc, st::GetResource);
    // On the miss r3 holds 0 and pc stays at the stub.
    EXPECT_EQ(g().r[3], 0u);
}

TEST_F(PreferencesFlowTest, RefusedPreferencesCallsLeaveResErrorAsItWas) {
    first_run(record_pattern());
    ASSERT_EQ(session->resErrorValid, 1u);
    // Any write of resError by a refused call would overwrite this 7.
    session->resError = 7;  // a marker: refusals must not write it
    const struct {
        const char* what;
        uint32_t stub;
        std::vector<std::pair<int, uint32_t>> registers;
    } cases[] = {
        {"AddResource with ID 129", st::AddResource, {{3, 0}, {4, resource_type("Pref")}, {5, 129}, {6, 0}}},
        {"AddResource with a name",
         st::AddResource,
         {{3, 0}, {4, resource_type("Pref")}, {5, 128}, {6, kName}}},
        {"AddResource of another type",
         st::AddResource,
         {{3, 0}, {4, resource_type("PreF")}, {5, 128}, {6, 0}}},
        {"UpdateResFile 3", st::UpdateResFile, {{3, 3}}},
        {"UpdateResFile of a closed file", st::UpdateResFile, {{3, 2}}},
        {"CloseResFile 1", st::CloseResFile, {{3, 1}}},
        {"ChangedResource of a closed file", st::ChangedResource, {{3, 0x10031000u}}},
        {"FSpCreateResFile of an existing file", st::FSpCreateResFile, {{3, kSpec}, {4, 0}, {5, 0}, {6, 0}}},
    };
    // Registers a case does not list keep the values left by earlier cases.
    for (const auto& c : cases) {
        for (const auto& [n, value] : c.registers) g().r[n] = value;
        const Outcome out = call(c.stub);
        EXPECT_EQ(out.status, 2u) << c.what;
        EXPECT_EQ(out.pc, c.stub) << c.what;
        EXPECT_EQ(session->resError, 7) << c.what;
    }
}

}  // namespace
