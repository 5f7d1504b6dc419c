// The ten accessors as one table: bounds at both ends of guest memory,
// alignment, the null tests of the accessors that have them, and nothing
// written (neither memory nor the out value) on a fault. Then the
// overflow-safe range check for bulk copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "guest/core/guest_memory.h"
#include "tests/kit/guest_memory_fixture.h"

namespace {

// One accessor behind a uniform call: loads put their value in *value,
// stores take theirs from it.
struct Accessor {
    // Used in test names and failure traces.
    const char* name;
    // Number of bytes moved by the access. It also decides how many bytes expected_load and
    // expect_ok compare.
    uint32_t width;
    // Required address alignment; 1 means any address.
    uint32_t alignment;
    bool is_store;
    bool null_tests;  // refuses a null state or null bytes (and a null out for loads)
    // Uniform call shape. A load writes its result into *value; a store takes its value from
    // *value.
    int (*call)(GuestState*, uint32_t, uint64_t*);
    // Set only for the two loads with null tests, to pass a null out pointer directly.
    int (*call_null_out)(GuestState*, uint32_t);  // loads with null tests only
};

// The 32-bit out is seeded with the low half of *v and the top half is kept. A load that writes
// nothing on a fault therefore leaves *v exactly as it was, which expect_fault checks.
template <typename Load>
int load_u32(Load load, GuestState* s, uint32_t a, uint64_t* v) {
    uint32_t out = static_cast<uint32_t>(*v);
    const int r = load(s, a, &out);
    *v = (*v & 0xFFFFFFFF00000000ull) | out;
    return r;
}

// Ten accessors in all. Four have null tests (the unaligned 32-bit and the 64-bit loads and
// stores), and only those two loads also take a null-out call.
const Accessor kAccessors[] = {
    {"ppc_load8", 1, 1, false, false,
     [](GuestState* s, uint32_t a, uint64_t* v) { return load_u32(ppc_load8, s, a, v); }, nullptr},
    {"ppc_load16_signed", 2, 2, false, false,
     [](GuestState* s, uint32_t a, uint64_t* v) { return load_u32(ppc_load16_signed, s, a, v); }, nullptr},
    {"ppc_load32", 4, 4, false, false,
     [](GuestState* s, uint32_t a, uint64_t* v) { return load_u32(ppc_load32, s, a, v); }, nullptr},
    {"ppc_load32_unaligned", 4, 1, false, true,
     [](GuestState* s, uint32_t a, uint64_t* v) { return load_u32(ppc_load32_unaligned, s, a, v); },
     [](GuestState* s, uint32_t a) { return ppc_load32_unaligned(s, a, nullptr); }},
    {"ppc_load64_bits", 8, 1, false, true,
     [](GuestState* s, uint32_t a, uint64_t* v) { return ppc_load64_bits(s, a, v); },
     [](GuestState* s, uint32_t a) { return ppc_load64_bits(s, a, nullptr); }},
    {"ppc_store8", 1, 1, true, false,
     [](GuestState* s, uint32_t a, uint64_t* v) { return ppc_store8(s, a, static_cast<uint32_t>(*v)); },
     nullptr},
    {"ppc_store16", 2, 2, true, false,
     [](GuestState* s, uint32_t a, uint64_t* v) { return ppc_store16(s, a, static_cast<uint32_t>(*v)); },
     nullptr},
    {"ppc_store32", 4, 4, true, false,
     [](GuestState* s, uint32_t a, uint64_t* v) { return ppc_store32(s, a, static_cast<uint32_t>(*v)); },
     nullptr},
    {"ppc_store32_unaligned", 4, 1, true, true,
     [](GuestState* s, uint32_t a, uint64_t* v) {
         return ppc_store32_unaligned(s, a, static_cast<uint32_t>(*v));
     },
     nullptr},
    {"ppc_store64_bits", 8, 1, true, true,
     [](GuestState* s, uint32_t a, uint64_t* v) { return ppc_store64_bits(s, a, *v); }, nullptr},
};

// Seed values for a load's out and a store's source. expect_fault checks that each comes back bit
// for bit.
constexpr uint64_t kUntouched = 0x5EED5EED5EED5EEDull;
constexpr uint64_t kStored = 0x8182838485868788ull;

// The value a load of `width` bytes at memory offset `o` must give with the
// fixture's byte pattern (byte i holds i * 7 + 1).
uint64_t expected_load(const Accessor& acc, const std::vector<uint8_t>& m, size_t o) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < acc.width; ++i) v = (v << 8) | m[o + i];
    // The casts chain int16 → int32 to sign-extend and then uint32 to stop extension at 32 bits.
    if (acc.width == 2) v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
    if (acc.width < 8) v |= kUntouched & 0xFFFFFFFF00000000ull;  // a 32-bit out leaves the top half alone
    return v;
}

class AccessorTest : public ::testing::TestWithParam<Accessor> {
  protected:
    AccessorTest() {
        // The static_cast wraps i * 7 + 1 modulo 256, so every offset has a known byte.
        for (size_t i = 0; i < fixture_.memory().size(); ++i)
            fixture_.memory()[i] = static_cast<uint8_t>(i * 7 + 1);
    }

    // The access succeeds and moves exactly the right bytes.
    void expect_ok(uint32_t address) {
        char where[64];
        std::snprintf(where, sizeof where, "%s at 0x%08X", GetParam().name, address);
        SCOPED_TRACE(where);
        const Accessor& acc = GetParam();
        const size_t o = address - fixture_.state().base;
        // The expected value is computed from a snapshot taken before the call. A load must also
        // leave that snapshot unchanged.
        const std::vector<uint8_t> before = fixture_.memory();
        uint64_t value = acc.is_store ? kStored : kUntouched;
        ASSERT_EQ(acc.call(&fixture_.state(), address, &value), 0);
        if (!acc.is_store) {
            EXPECT_EQ(value, expected_load(acc, before, o)) << std::hex << value;
            EXPECT_EQ(fixture_.memory(), before);
            return;
        }
        std::vector<uint8_t> after = before;
        // A store writes the low `width` bytes of kStored big-endian. For example, ppc_store16
        // writes 0x87 then 0x88.
        for (uint32_t i = 0; i < acc.width; ++i)
            after[o + i] = static_cast<uint8_t>(kStored >> (8 * (acc.width - 1 - i)));
        EXPECT_TRUE(fixture_.memory() == after) << "stored bytes differ";
    }

    // The access is refused and writes nothing at all.
    void expect_fault(GuestState* state, uint32_t address) {
        char where[64];
        std::snprintf(where, sizeof where, "%s at 0x%08X", GetParam().name, address);
        SCOPED_TRACE(where);
        const std::vector<uint8_t> before = fixture_.memory();
        uint64_t value = GetParam().is_store ? kStored : kUntouched;
        EXPECT_EQ(GetParam().call(state, address, &value), 1);
        EXPECT_EQ(value, GetParam().is_store ? kStored : kUntouched) << "out value written on a fault";
        EXPECT_TRUE(fixture_.memory() == before) << "memory written on a fault";
    }

    // Every check copies and compares the whole memory, so its size sets the cost of each case.
    GuestMemoryFixture fixture_{kGuestBase, 0x10000};  // small, so whole-memory comparisons stay cheap
};

TEST_P(AccessorTest, BoundsAtBothEndsOfMemory) {
    const Accessor& acc = GetParam();
    const uint32_t base = fixture_.state().base, end = base + fixture_.state().size;
    expect_ok(base);
    // end − width is the last start that still fits. One byte later, the access straddles the end.
    expect_ok(end - acc.width);
    expect_fault(&fixture_.state(), end - acc.width + 1);
    expect_fault(&fixture_.state(), end);
    expect_fault(&fixture_.state(), end + acc.width);
    expect_fault(&fixture_.state(), base - 1);
    // base − width ends just before base. 0xFFFFFFF8 plus 8 wraps to 0 in 32 bits, so a naive end
    // test would pass it.
    expect_fault(&fixture_.state(), base - acc.width);
    expect_fault(&fixture_.state(), 0);
    expect_fault(&fixture_.state(), 0xFFFFFFFFu);
    expect_fault(&fixture_.state(), 0xFFFFFFF8u);
}

TEST_P(AccessorTest, AlignmentOnTheGuestAddress) {
    const Accessor& acc = GetParam();
    const uint32_t a = fixture_.state().base + 0x1000;
    for (uint32_t offset = 1; offset < 8; ++offset) {
        // The outcome depends only on the offset. With alignment 4, offset 4 succeeds while 1, 2,
        // 3, 5, 6 and 7 fault; with alignment 1, all seven succeed.
        if (offset % acc.alignment == 0)
            expect_ok(a + offset);
        else
            expect_fault(&fixture_.state(), a + offset);
    }
}

// Only the accessors with null tests: the others assume a valid state.
class NullTestedAccessorTest : public AccessorTest {};

// Keeps only the four entries whose null_tests flag is set, in table order.
std::vector<Accessor> null_tested_accessors() {
    std::vector<Accessor> out;
    for (const Accessor& acc : kAccessors)
        if (acc.null_tests) out.push_back(acc);
    return out;
}

TEST_P(NullTestedAccessorTest, RefusesNullStateBytesAndOut) {
    const Accessor& acc = GetParam();
    const uint32_t a = fixture_.state().base + 0x100;
    // Both a null state and a valid copy with null bytes must be refused without touching the
    // value.
    expect_fault(nullptr, a);
    GuestState no_bytes = fixture_.state();
    no_bytes.bytes = nullptr;
    expect_fault(&no_bytes, a);
    if (acc.call_null_out != nullptr) {
        EXPECT_EQ(acc.call_null_out(&fixture_.state(), a), 1);
    }
}

// The range test cannot wrap: memory at the very top of the address space
// and memory smaller than the access.
TEST_P(AccessorTest, NoWrapAroundAtTheTopOfTheAddressSpace) {
    const Accessor& acc = GetParam();
    // This memory ends exactly at 2^32, so base + size wraps to 0. With width 4, 0xFFFFFFFC
    // succeeds and 0xFFFFFFFD through 0xFFFFFFFF fault.
    GuestMemoryFixture top(0xFFFFFF00u, 0x100);
    uint64_t value = acc.is_store ? kStored : kUntouched;
    EXPECT_EQ(acc.call(&top.state(), 0xFFFFFFFFu - acc.width + 1, &value), 0);
    for (uint32_t past = 1; past < acc.width; ++past) {
        value = acc.is_store ? kStored : kUntouched;
        EXPECT_EQ(acc.call(&top.state(), 0xFFFFFFFFu - acc.width + 1 + past, &value), 1) << past;
    }
    if (acc.width > 1) {
        // Memory one byte smaller than the access fits no start at all, even its own base.
        GuestMemoryFixture tiny(0x10000000u, acc.width - 1);
        value = acc.is_store ? kStored : kUntouched;
        EXPECT_EQ(acc.call(&tiny.state(), 0x10000000u, &value), 1);
        EXPECT_EQ(value, acc.is_store ? kStored : kUntouched);
    }
}

std::string accessor_name(const ::testing::TestParamInfo<Accessor>& info) {
    // The accessor names contain only letters, digits and underscores, as gtest requires of
    // parameter names.
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(AllAccessors, AccessorTest, ::testing::ValuesIn(kAccessors), accessor_name);
INSTANTIATE_TEST_SUITE_P(NullTested, NullTestedAccessorTest, ::testing::ValuesIn(null_tested_accessors()),
                         accessor_name);

TEST(AccessorValues, SignAndZeroExtensionAndLowBits) {
    GuestMemoryFixture m(0x10000000u, 0x100);
    m.write16(0x10000010u, 0xFFFE);
    uint32_t v = 0;
    ASSERT_EQ(ppc_load16_signed(&m.state(), 0x10000010u, &v), 0);
    EXPECT_EQ(v, 0xFFFFFFFEu);
    ASSERT_EQ(ppc_load8(&m.state(), 0x10000010u, &v), 0);
    // The byte load reads the first byte of the big-endian 0xFFFE and zero-extends it to 0xFF.
    EXPECT_EQ(v, 0xFFu);
    ASSERT_EQ(ppc_store8(&m.state(), 0x10000020u, 0x12345678u), 0);
    ASSERT_EQ(ppc_store16(&m.state(), 0x10000022u, 0x9ABCDEF0u), 0);
    // store8 keeps only the low byte 0x78 at 0x20, and store16 writes 0xDEF0 at 0x22. Byte 0x21 is
    // left as 0.
    EXPECT_EQ(m.read32(0x10000020u), 0x7800DEF0u);
    // The aligned word load refuses 2 mod 4 where the unaligned one reads.
    m.write32(0x10000030u, 0x11223344u);
    m.write32(0x10000034u, 0x55667788u);
    v = 0;
    // 0x10000032 is 2 mod 4. The unaligned load reads bytes 0x33 0x44 0x55 0x66 across the word
    // boundary.
    EXPECT_EQ(ppc_load32(&m.state(), 0x10000032u, &v), 1);
    EXPECT_EQ(v, 0u);
    ASSERT_EQ(ppc_load32_unaligned(&m.state(), 0x10000032u, &v), 0);
    EXPECT_EQ(v, 0x33445566u);
}

// The host's real layout: 16 MiB at 0x10000000, current_vref -42.
TEST(AccessorValues, EndOfTheSixteenMegabyteWindow) {
    // The default fixture is the 16 MiB window, so the last aligned word is at 0x10FFFFFC.
    GuestMemoryFixture m;
    EXPECT_EQ(m.state().base, 0x10000000u);
    EXPECT_EQ(m.state().size, 0x1000000u);
    EXPECT_EQ(m.state().current_vref, -42);
    m.write32(0x10FFFFFCu, 0xCAFEBABEu);
    uint32_t v = 0;
    ASSERT_EQ(ppc_load32(&m.state(), 0x10FFFFFCu, &v), 0);
    EXPECT_EQ(v, 0xCAFEBABEu);
    v = 7;
    // A 4-byte read at 0x10FFFFFD would need the byte at 0x11000000, one past the end. It faults
    // and leaves v at 7.
    EXPECT_EQ(ppc_load32_unaligned(&m.state(), 0x10FFFFFDu, &v), 1);
    EXPECT_EQ(v, 7u);
    ASSERT_EQ(ppc_load8(&m.state(), 0x10FFFFFFu, &v), 0);
    EXPECT_EQ(v, 0xBEu);
    // 0x11000000 is the window's end, so even a one-byte store there faults.
    EXPECT_EQ(ppc_store8(&m.state(), 0x11000000u, 1), 1);
}

TEST(GuestRange, ChecksWithoutOverflow) {
    GuestMemoryFixture m(0x10000000u, 0x10000);
    GuestState* s = &m.state();
    const uint32_t end = 0x10010000u;
    // On success, guest_range returns the host pointer for the first byte; otherwise it returns
    // nullptr.
    EXPECT_EQ(guest_range(s, 0x10000000u, 0x10000), m.memory().data());
    EXPECT_EQ(guest_range(s, 0x10000010u, 16), m.memory().data() + 0x10);
    EXPECT_EQ(guest_range(s, end - 1, 1), m.memory().data() + 0xFFFF);
    // A zero-length range exactly at the end is accepted and points one past the last byte.
    EXPECT_EQ(guest_range(s, end, 0), m.memory().data() + 0x10000);  // empty range at the end
    EXPECT_EQ(guest_range(s, end, 1), nullptr);
    EXPECT_EQ(guest_range(s, end + 1, 0), nullptr);
    EXPECT_EQ(guest_range(s, end - 1, 2), nullptr);
    EXPECT_EQ(guest_range(s, 0x10000000u, 0x10001), nullptr);
    EXPECT_EQ(guest_range(s, 0x0FFFFFFFu, 1), nullptr);
    EXPECT_EQ(guest_range(s, 0x0FFFFFFFu, 2), nullptr);  // straddles the start
    // Sums that would wrap a naive address + length test.
    EXPECT_EQ(guest_range(s, 0x10000010u, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(guest_range(s, 0x10000010u, 0xFFFFFFF0u), nullptr);
    EXPECT_EQ(guest_range(s, 0xFFFFFFFFu, 1), nullptr);
    // 0xFFFFFFFF + 0x10000002 wraps to 0x10000001, which lies inside the window.
    EXPECT_EQ(guest_range(s, 0xFFFFFFFFu, 0x10000002u), nullptr);
    EXPECT_EQ(guest_range(nullptr, 0x10000000u, 1), nullptr);
    GuestState no_bytes = *s;
    no_bytes.bytes = nullptr;
    EXPECT_EQ(guest_range(&no_bytes, 0x10000000u, 1), nullptr);

    GuestMemoryFixture top(0xFFFF0000u, 0x10000);
    // 0xFFFFFFF0 + 16 reaches exactly 2^32, the window's end, and is accepted. One more byte goes
    // past it.
    EXPECT_EQ(guest_range(&top.state(), 0xFFFFFFF0u, 16), top.memory().data() + 0xFFF0);
    EXPECT_EQ(guest_range(&top.state(), 0xFFFFFFF0u, 17), nullptr);
    EXPECT_EQ(guest_range(&top.state(), 0xFFFFFFFFu, 0xFFFFFFFFu), nullptr);
}

}  // namespace
