// The resource-fork parser: lookups, names and counts in well-formed forks,
// a table of forks each with one field damaged, and a bounded mutation run in
// which no fork, however damaged, may make the parser read outside its image
// (the image sits in an exact-size allocation, so the sanitizer sees any
// over-read) or answer with a range outside it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/resource_fork_builder.h"
#include "tests/toolbox/memory/heap_test_support.h"
#include "toolbox/resources/resources.h"

namespace {

// Four-character type codes; the sample fork uses all three.
const uint32_t kData = fork_type("DATA");
const uint32_t kStrings = fork_type("STR#");
const uint32_t kIcon = fork_type("ICON");
constexpr uint32_t kScratch = 0x10020000u;  // guest results, outside the zone

// The fork every damaged row starts from. Resource order: DATA 128 "First",
// DATA 129 (unnamed), STR# 128 "Strings", ICON -1 "Minus one".
ResourceFork sample_fork() {
    return ResourceForkBuilder()
        .add(kData, 128, "First", {1, 2, 3, 4, 5})
        .add(kData, 129, std::nullopt, {9, 8, 7})
        .add(kStrings, 128, "Strings", string_list_bytes({"one", "two"}))
        .add(kIcon, -1, "Minus one", std::vector<uint8_t>(32, 0x77))
        .build();
}

// A copy of the image in an allocation of exactly its size.
struct ExactImage {
    // An empty image still gets a one-byte allocation so the pointer is not null, while length
    // stays 0.
    explicit ExactImage(const std::vector<uint8_t>& bytes)
        : length(bytes.size()), bytes(new uint8_t[bytes.empty() ? 1 : bytes.size()]) {
        std::copy(bytes.begin(), bytes.end(), this->bytes.get());
    }
    uint64_t length;
    std::unique_ptr<uint8_t[]> bytes;
};

int open_status(const ResourceFork& fork) {
    // A fresh record each call keeps earlier opens from filling the chain or clashing on refNum 1.
    auto record = std::make_unique<ClassicResources>();
    ExactImage image(fork.bytes);
    return classic_res_open(record.get(), image.bytes.get(), image.length, 1);
}

int find_status(const ResourceFork& fork, uint32_t type, int16_t id, uint32_t* offset = nullptr,
                uint32_t* length = nullptr) {
    ExactImage image(fork.bytes);
    uint32_t o = 0;
    uint32_t l = 0;
    // On status 0 the offset is an index into the image where the data starts, and the length is
    // its size in bytes.
    const int status = classic_resource_find(image.bytes.get(), image.length, type, id, &o, &l);
    if (offset) *offset = o;
    if (length) *length = l;
    return status;
}

int name_status(const ResourceFork& fork, uint32_t type, int16_t id, std::string* name = nullptr) {
    ExactImage image(fork.bytes);
    // Only buffer[0] starts as 0xEE. A call that writes nothing would leave a length of 238 over
    // zero bytes, so callers read the name only after status 0.
    uint8_t buffer[256] = {0xEE};
    const int status = classic_resource_name(image.bytes.get(), image.length, type, id, buffer);
    if (name) *name = std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
    return status;
}

TEST(ResourceFork, FindsDataNamesAndCounts) {
    const ResourceFork fork = sample_fork();
    uint32_t offset = 0;
    uint32_t length = 0;
    ASSERT_EQ(find_status(fork, kData, 129, &offset, &length), 0);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(fork.bytes.at(offset), 9);
    // The data starts four bytes after DATA 129's entry in the data area, past the length word
    // that precedes it.
    EXPECT_EQ(offset, fork.dataEntries[1] + 4);

    std::string name;
    EXPECT_EQ(name_status(fork, kData, 128, &name), 0);
    EXPECT_EQ(name, "First");
    EXPECT_EQ(name_status(fork, kData, 129, &name), 0);
    EXPECT_EQ(name, "");

    // IDs compare as signed 16-bit values: the stored 0xFFFF answers -1.
    EXPECT_EQ(fork.get(ForkField::ResourceId, 3), 0xFFFFu);
    EXPECT_EQ(name_status(fork, kIcon, -1, &name), 0);
    EXPECT_EQ(name, "Minus one");

    // An absent ID and an absent type both answer 1, not 2.
    EXPECT_EQ(find_status(fork, kData, 130), 1);
    EXPECT_EQ(find_status(fork, fork_type("NONE"), 128), 1);

    ExactImage image(fork.bytes);
    uint16_t count = 0xEEEE;
    // Counting covers the whole image, not a chain. An absent type counts 0 with status 0.
    ASSERT_EQ(classic_resource_count(image.bytes.get(), image.length, kData, &count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(classic_resource_count(image.bytes.get(), image.length, fork_type("NONE"), &count), 0);
    EXPECT_EQ(count, 0);
}

TEST(ResourceFork, AForkWithoutTypesHasNothing) {
    const ResourceFork fork = ResourceForkBuilder().build();
    // An empty fork stores 0xFFFF as its type count, and every call reads that as no types, not
    // 65535.
    ASSERT_EQ(fork.get(ForkField::TypeCount), 0xFFFFu);
    EXPECT_EQ(open_status(fork), 0);
    EXPECT_EQ(find_status(fork, kData, 128), 1);
    ExactImage image(fork.bytes);
    uint16_t count = 7;
    EXPECT_EQ(classic_resource_count(image.bytes.get(), image.length, kData, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST(ResourceFork, MissingArgumentsAreRefused) {
    const ResourceFork fork = sample_fork();
    uint32_t offset = 0;
    uint8_t name[256];
    uint16_t count = 0;
    // Each null pointer is refused with 2, and so is a null image with length 0.
    EXPECT_EQ(classic_resource_find(nullptr, 0, kData, 128, &offset, &offset), 2);
    EXPECT_EQ(classic_resource_find(fork.data(), fork.size(), kData, 128, nullptr, &offset), 2);
    EXPECT_EQ(classic_resource_name(fork.data(), fork.size(), kData, 128, nullptr), 2);
    EXPECT_EQ(classic_resource_name(nullptr, 0, kData, 128, name), 2);
    EXPECT_EQ(classic_resource_count(fork.data(), fork.size(), kData, nullptr), 2);
    EXPECT_EQ(classic_resource_count(nullptr, 0, kData, &count), 2);
}

// Each row changes one field of the sample fork and says who refuses it:
// opening (the header, map and type list), the lookup of DATA 128, or only
// the name lookup. Expected statuses: 0 accepted, 1 missing, 2 malformed.
struct DamagedFork {
    const char* name;
    std::function<void(ResourceFork&)> damage;
    int open;
    int find;  // of DATA 128
    int name_lookup;
    int neighbour = 0;  // lookup of STR# 128, whose entries are intact
};

uint32_t data_length_of(const ResourceFork& f) {
    return f.get(ForkField::HeaderDataLength);
}
uint32_t map_length_of(const ResourceFork& f) {
    return f.get(ForkField::HeaderMapLength);
}
// DATA 128's D, from the start of the data area.
uint32_t d_of_first(const ResourceFork& f) {
    return f.get(ForkField::ResourceDataOffset, 0);
}
// The resource whose data is last in the data area (ICON -1, index 3).
uint32_t room_after_last(const ResourceFork& f) {
    // Bytes from ICON -1's data start, just past its four-byte length word, to the end of the data
    // area. A length word of exactly this value ends the data at the data end.
    return data_length_of(f) - (f.get(ForkField::ResourceDataOffset, 3) + 4);
}

// Every row refused at opening is also refused by find and name, which read the same header and
// map. Rows whose damage lies only in name fields leave find at 0. The wrapping row pairs the data
// offset with a length of 0xFFFFFFFF, so their sum overflows 32 bits.
const DamagedFork kDamagedForks[] = {
    {"intact", [](ResourceFork&) {}, 0, 0, 0},
    {"fork of 15 bytes", [](ResourceFork& f) { f.bytes.resize(15); }, 2, 2, 2},
    {"fork cut inside the map", [](ResourceFork& f) { f.bytes.resize(f.bytes.size() - 1); }, 2, 2, 2},
    {"data area past the fork",
     [](ResourceFork& f) { f.set(ForkField::HeaderDataOffset, static_cast<uint32_t>(f.size())); }, 2, 2, 2},
    {"data length past the fork",
     [](ResourceFork& f) { f.set(ForkField::HeaderDataLength, static_cast<uint32_t>(f.size())); }, 2, 2, 2},
    {"data offset + length wraps 32 bits",
     [](ResourceFork& f) { f.set(ForkField::HeaderDataLength, 0xFFFFFFFFu); }, 2, 2, 2},
    {"map offset past the fork",
     [](ResourceFork& f) { f.set(ForkField::HeaderMapOffset, static_cast<uint32_t>(f.size())); }, 2, 2, 2},
    {"map one byte longer than the fork",
     [](ResourceFork& f) { f.set(ForkField::HeaderMapLength, map_length_of(f) + 1); }, 2, 2, 2},
    {"map of 27 bytes", [](ResourceFork& f) { f.set(ForkField::HeaderMapLength, 27); }, 2, 2, 2},
    {"type list offset one byte before the map end",
     [](ResourceFork& f) { f.set(ForkField::TypeListOffset, map_length_of(f) - 1); }, 2, 2, 2},
    {"type list offset past the map", [](ResourceFork& f) { f.set(ForkField::TypeListOffset, 0xFFFF); }, 2, 2,
     2},
    {"type count that does not fit in the map", [](ResourceFork& f) { f.set(ForkField::TypeCount, 0xFFFE); },
     2, 2, 2},
    {"type count 0xFFFF: no types", [](ResourceFork& f) { f.set(ForkField::TypeCount, 0xFFFF); }, 0, 1, 1, 1},
    {"type code changed", [](ResourceFork& f) { f.set(ForkField::TypeCode, fork_type("XXXX"), 0); }, 0, 1, 1},
    {"resource count 65,536", [](ResourceFork& f) { f.set(ForkField::TypeResourceCount, 0xFFFF, 0); }, 0, 2,
     2},
    {"reference list past the map", [](ResourceFork& f) { f.set(ForkField::ReferenceListOffset, 0xFFFF, 0); },
     0, 2, 2},
    {"reference list ending one byte past the map",
     [](ResourceFork& f) {
         // The type list offset counts from the start of the map.
         const uint32_t type_list_from_map = f.get(ForkField::TypeListOffset);
         // The reference list offset counts from the type list. DATA's two 12-byte entries then
         // end at map length + 1, one byte past the map.
         f.set(ForkField::ReferenceListOffset, map_length_of(f) - type_list_from_map - 2 * 12 + 1, 0);
     },
     0, 2, 2},
    {"resource ID changed", [](ResourceFork& f) { f.set(ForkField::ResourceId, 300, 0); }, 0, 1, 1},
    {"attributes set", [](ResourceFork& f) { f.set(ForkField::Attributes, 0xFF, 0); }, 0, 0, 0},
    {"data offset 3 bytes before the data end",
     [](ResourceFork& f) { f.set(ForkField::ResourceDataOffset, data_length_of(f) - 3, 0); }, 0, 2, 2},
    {"data offset 0xFFFFFF", [](ResourceFork& f) { f.set(ForkField::ResourceDataOffset, 0xFFFFFF, 0); }, 0, 2,
     2},
    {"data offset at the data end",
     [](ResourceFork& f) { f.set(ForkField::ResourceDataOffset, data_length_of(f), 0); }, 0, 2, 2},
    {"data length reaching the data end exactly",
     [](ResourceFork& f) { f.set(ForkField::DataLengthWord, room_after_last(f), 3); }, 0, 0, 0},
    {"data length one byte past the data end",
     [](ResourceFork& f) {
         // The bytes from DATA 128's data start to the data end, plus one, so its data runs one
         // byte past the data area.
         f.set(ForkField::DataLengthWord, data_length_of(f) - (d_of_first(f) + 4) + 1, 0);
     },
     0, 2, 2},
    {"data length 0xFFFFFFFF", [](ResourceFork& f) { f.set(ForkField::DataLengthWord, 0xFFFFFFFFu, 0); }, 0,
     2, 2},
    {"no name", [](ResourceFork& f) { f.set(ForkField::NameOffset, 0xFFFF, 0); }, 0, 0, 0},
    {"name offset past the map", [](ResourceFork& f) { f.set(ForkField::NameOffset, 0xFFF0, 0); }, 0, 0, 2},
    {"name list past the map", [](ResourceFork& f) { f.set(ForkField::NameListOffset, 0xFFFF); }, 0, 0, 2},
    {"name list at the map end", [](ResourceFork& f) { f.set(ForkField::NameListOffset, map_length_of(f)); },
     0, 0, 2},
    {"name length running past the map", [](ResourceFork& f) { f.set(ForkField::NameLength, 255, 0); }, 0, 0,
     2},
};

TEST(ResourceFork, DamagedFieldsAreRefusedWhereTheyAreRead) {
    for (const DamagedFork& row : kDamagedForks) {
        SCOPED_TRACE(row.name);
        ResourceFork fork = sample_fork();
        row.damage(fork);
        EXPECT_EQ(open_status(fork), row.open);
        uint32_t offset = 0;
        uint32_t length = 0;
        const int found = find_status(fork, kData, 128, &offset, &length);
        EXPECT_EQ(found, row.find);
        if (found == 0) {
            // The sum is taken in 64 bits, so a large offset plus length cannot wrap around and
            // pass.
            EXPECT_LE(uint64_t{offset} + length, fork.size());
        }
        EXPECT_EQ(name_status(fork, kData, 128), row.name_lookup);
        // A resource of another type is still reached unless the fork as a whole is refused.
        if (row.open == 0) {
            EXPECT_EQ(find_status(fork, kStrings, 128), row.neighbour);
        }
    }
}

TEST(ResourceFork, CountRefusesImplausibleCounts) {
    // Each stored count is refused with 2 by classic_resource_count rather than reported as a
    // count.
    for (uint32_t stored : {0x7FFFu, 0x8000u, 0xFFFFu}) {
        ResourceFork fork = sample_fork();
        fork.set(ForkField::TypeResourceCount, stored, 0);
        ExactImage image(fork.bytes);
        uint16_t count = 0;
        EXPECT_EQ(classic_resource_count(image.bytes.get(), image.length, kData, &count), 2) << hex(stored);
    }
}

// Random damage of every kind; the answers may be anything but a crash, an
// out-of-bounds read or a data range outside the image.
TEST(ResourceFork, MutatedForksNeverReadOutOfBounds) {
    const ResourceFork base = sample_fork();
    const ForkField fields[] = {
        ForkField::HeaderDataOffset, ForkField::HeaderMapOffset,    ForkField::HeaderDataLength,
        ForkField::HeaderMapLength,  ForkField::TypeListOffset,     ForkField::NameListOffset,
        ForkField::TypeCount,        ForkField::TypeResourceCount,  ForkField::ReferenceListOffset,
        ForkField::NameOffset,       ForkField::ResourceDataOffset, ForkField::DataLengthWord};
    // {kIcon, 0xFFFF} becomes ID -1 after the int16_t cast; type 0 is never present.
    const uint32_t queries[][2] = {{kData, 128}, {kData, 129}, {kStrings, 128}, {kIcon, 0xFFFF}, {0, 0}};
    // A fixed seed makes every run damage the same forks.
    std::mt19937 rng(4242);
    GuestMemoryFixture memory;
    // The zone and record are reused across rounds; each is reset before use.
    auto zone = std::make_unique<ClassicHeap>();
    auto record = std::make_unique<ClassicResources>();
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        ResourceFork fork = base;
        // One to three damages per round.
        const int damages = 1 + static_cast<int>(rng() % 3);
        for (int d = 0; d < damages; ++d) {
            switch (rng() % 4) {
                case 0: {  // a field set to a boundary or random value
                    const ForkField field = fields[rng() % std::size(fields)];
                    const size_t index =
                        field >= ForkField::TypeCode ? rng() % (field >= ForkField::ResourceId ? 4 : 3) : 0;
                    // Boundary values, the fork's size and size minus one, and two random values,
                    // one of them small.
                    const uint32_t values[] = {0,
                                               1,
                                               0xFFFFFFFFu,
                                               static_cast<uint32_t>(fork.size()),
                                               static_cast<uint32_t>(fork.size()) - 1,
                                               static_cast<uint32_t>(rng()),
                                               static_cast<uint32_t>(rng() % 600)};
                    const size_t at = fork.offset_of(field, index);
                    // After a cut, a field may lie partly or wholly beyond the bytes left; it is
                    // then left alone.
                    if (at + ResourceFork::width_of(field) <= fork.size()) {
                        fork.put(at, ResourceFork::width_of(field), values[rng() % std::size(values)]);
                    }
                    break;
                }
                case 1:  // a random byte
                    fork.bytes[rng() % fork.bytes.size()] = static_cast<uint8_t>(rng());
                    break;
                case 2:  // a cut
                    // The new size is anything from 0 to the full size.
                    fork.bytes.resize(rng() % (fork.bytes.size() + 1));
                    if (fork.bytes.size() < 16) d = damages;  // offsets no longer mean anything
                    break;
                default:  // a byte of the map
                    // Picks a byte between mapOffset and the end, and only while any such byte
                    // remains.
                    if (fork.mapOffset < fork.bytes.size()) {
                        fork.bytes[fork.mapOffset + rng() % (fork.bytes.size() - fork.mapOffset)] =
                            static_cast<uint8_t>(rng());
                    }
                    break;
            }
            // Under 16 bytes damage stops; for an empty fork the random-byte case would take a
            // remainder by zero.
            if (fork.bytes.size() < 16) break;
        }
        ExactImage image(fork.bytes);
        *record = ClassicResources{};
        // The record was reset just above, so each round opens into an empty chain.
        const int opened = classic_res_open(record.get(), image.bytes.get(), image.length, 1);
        // Opening answers 0 or 2, never 1.
        ASSERT_TRUE(opened == 0 || opened == 2);
        accepted += opened == 0;
        for (const auto& query : queries) {
            const int16_t id = static_cast<int16_t>(query[1]);
            uint32_t offset = 0;
            uint32_t length = 0;
            const int found =
                classic_resource_find(image.bytes.get(), image.length, query[0], id, &offset, &length);
            ASSERT_TRUE(found >= 0 && found <= 2) << found;
            if (found == 0) {
                ASSERT_LE(uint64_t{offset} + length, image.length) << "round " << round;
            }
            uint8_t name[256];
            const int named = classic_resource_name(image.bytes.get(), image.length, query[0], id, name);
            ASSERT_TRUE(named >= 0 && named <= 2);
            uint16_t count = 0;
            const int counted = classic_resource_count(image.bytes.get(), image.length, query[0], &count);
            // Counting never answers 1: an absent type counts 0.
            ASSERT_TRUE(counted == 0 || counted == 2);
            // The zone is re-initialised before every load, so earlier loads cannot fill it and
            // turn a success into 3.
            ASSERT_EQ(classic_heap_init(zone.get(), &memory.state(), kZoneABase, kZoneALength), 0);
            const int loaded = classic_resource_load(image.bytes.get(), image.length, query[0], id,
                                                     zone.get(), &memory.state());
            ASSERT_TRUE(loaded >= 0 && loaded <= 3);
            // A load succeeds exactly when find succeeded and the length is at most kZoneALength −
            // 4096.
            ASSERT_EQ(loaded == 0, found == 0 && length <= kZoneALength - 4096) << "round " << round;
        }
        if (opened != 0) continue;
        // The chain calls on the opened fork: GetResource, GetResInfo and GetIndString.
        ASSERT_EQ(classic_heap_init(zone.get(), &memory.state(), kZoneABase, kZoneALength), 0);
        for (const auto& query : queries) {
            const int got = classic_res_get(record.get(), zone.get(), &memory.state(), query[0],
                                            static_cast<int16_t>(query[1]), 0);
            ASSERT_TRUE(got >= 0 && got <= 3) << got;
            if (got != 0) continue;
            // The handle is the one classic_res_get left in r3. The three targets are fixed
            // scratch addresses, so only 0 or 2 may come back.
            const int info = classic_res_info(record.get(), &memory.state(), memory.state().r[3], kScratch,
                                              kScratch + 4, kScratch + 8);
            ASSERT_TRUE(info == 0 || info == 2) << info;
        }
        // STR# 128 holds two strings in the sample fork, so index 3 answers 2 even when the fork
        // is undamaged.
        for (int16_t index = 1; index <= 3; ++index) {
            const int string =
                classic_res_indexed_string(record.get(), &memory.state(), kScratch, 128, index);
            ASSERT_TRUE(string == 0 || string == 2) << string;
        }
    }
    // Some damage must leave the fork readable, or the run would only test the first check.
    EXPECT_GT(accepted, 400);
    // Reports how many of the 4000 rounds produced a fork that opened.
    std::printf("%d of 4000 damaged forks opened\n", accepted);
}

}  // namespace
