// The start-up arms' own answers and their edge cases: volume levels, trap
// words, Gestalt, the main device and device list, the gamma request,
// DisposePtr in zone A, rectangles, Apple events, the fixed clock, InitGraf
// and Random.
#include <gtest/gtest.h>

#include <vector>

#include "tests/session/dispatch/test_support.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;

// GetMainDevice answers this address in r3 and seeds a device block there. GetDeviceList answers
// it too.
constexpr uint32_t kDevice = 0x1004B000u;
// An even port address. The odd kThePort + 1 is refused in InitGrafRefusedWithAnOddPort.
constexpr uint32_t kThePort = 0x1002E746u;

// registers are set before dispatching; registers not listed keep whatever earlier cases left.
struct RegisterCase {
    const char* what;
    std::vector<std::pair<int, uint32_t>> registers;
    uint32_t status;
    uint32_t r3;  // checked when status is 0
};

class StartUpArmsTest : public DispatchTest {
  public:
    // Unlike call(), this leaves lr as it is. On status 0 it checks r3; on any other status pc
    // must still be the stub, which is how a refusal leaves the guest.
    void run_cases(uint32_t stub, const std::vector<RegisterCase>& cases) {
        for (const RegisterCase& c : cases) {
            for (const auto& [n, value] : c.registers) g().r[n] = value;
            uint32_t pc = stub;
            const uint32_t status = exploration_dispatch(session, &g(), &pc);
            EXPECT_EQ(status, c.status) << c.what;
            if (c.status == 0) {
                EXPECT_EQ(g().r[3], c.r3) << c.what << ": r3 " << hex(g().r[3]);
            } else {
                EXPECT_EQ(pc, stub) << c.what;
            }
        }
    }
};

// Going by the cases, a level is accepted only when each 16-bit half is at most 0x0100. 0x00800100
// passes, while 0x00000101 and 0x01010000 are refused. A refused level leaves firstVolume
// unchanged and a taken one stores it, with r3 = 0.
TEST_F(StartUpArmsTest, OutputVolumeLevelsUpToFull) {
    const struct {
        uint32_t level;
        uint32_t status;
    } cases[] = {{0x01000100u, 0}, {0x00000000u, 0}, {0x00800100u, 0}, {0x00000101u, 2},
                 {0x01010000u, 2}, {0xFFFF0000u, 2}, {0x0100FFFFu, 2}};
    for (const auto& c : cases) {
        // Reprimed every pass with a marker, so a refusal shows as the marker kept.
        session->outputVolumes.firstVolume = 0x12345678u;
        const Outcome out = call(st::SetDefaultOutputVolume, {{3, c.level}});
        EXPECT_EQ(out.status, c.status) << hex(c.level);
        EXPECT_EQ(session->outputVolumes.firstVolume, c.status == 0 ? c.level : 0x12345678u) << hex(c.level);
        if (c.status == 0) {
            EXPECT_EQ(g().r[3], 0u);
        }
    }
    // The first volume query reads what was set; the second its own word.
    ASSERT_EQ(call(st::SetDefaultOutputVolume, {{3, 0x00400080u}}).status, 0u);
    ASSERT_EQ(call(st::GetDefaultOutputVolume, {{3, kScratch}}).status, 0u);
    EXPECT_EQ(mem().read32(kScratch), 0x00400080u);
    ASSERT_EQ(call(st::SecondOutputVolume, {{3, kScratch}}).status, 0u);
    EXPECT_EQ(mem().read32(kScratch), 0x01000100u);
    EXPECT_EQ(call(st::SecondOutputVolume, {{3, kScratch + 2}}).status, 1u) << "an unaligned result word";
}

// r3 is the trap word and r4 the trap type; type 0 is refused. The sign-extended 0xFFFFA89F is
// refused although its low half matches, so all 32 bits must match. 0xAA29 is answered only after
// exploration_enable_device_list_test.
TEST_F(StartUpArmsTest, TrapAddressesOfTheThreeTrapWords) {
    session->deviceListEnabled = 0;
    run_cases(st::NGetTrapAddress, {
                                       {"Unimplemented", {{3, 0xA89F}, {4, 1}}, 0, 0xFEED0001u},
                                       {"Gestalt", {{3, 0xA1AD}, {4, 1}}, 0, 0xFEED0002u},
                                       {"GetDeviceList before its stage", {{3, 0xAA29}, {4, 1}}, 2, 0},
                                       {"an OS trap type", {{3, 0xA89F}, {4, 0}}, 2, 0},
                                       {"a sign-extended trap word", {{3, 0xFFFFA89Fu}, {4, 1}}, 2, 0},
                                       {"another trap", {{3, 0xA9A0}, {4, 1}}, 2, 0},
                                   });
    exploration_enable_device_list_test(session);
    run_cases(st::NGetTrapAddress, {{"GetDeviceList", {{3, 0xAA29}, {4, 1}}, 0, 0xFEED0003u}});
}

// The four selectors write their fixed answer to r4's address. Others answer 2 and leave the
// 0xCCCCCCCC marker. 'sdev' is refused until the control strip is enabled, then answers 0 even at
// the odd kScratch + 1, with r3 = 0.
TEST_F(StartUpArmsTest, GestaltAnswersFromTheFixedTable) {
    session->controlStripEnabled = 0;
    const struct {
        uint32_t selector;
        uint32_t status;
        uint32_t answer;
    } cases[] = {{resource_type("vers"), 0, 0x100}, {resource_type("sysv"), 0, 0x755},
                 {resource_type("cput"), 0, 0x101}, {resource_type("sysa"), 0, 2},
                 {resource_type("sdev"), 2, 0},     {resource_type("snd "), 2, 0},
                 {resource_type("qd  "), 2, 0}};
    for (const auto& c : cases) {
        mem().write32(kScratch, 0xCCCCCCCCu);
        const Outcome out = call(st::Gestalt, {{3, c.selector}, {4, kScratch}});
        EXPECT_EQ(out.status, c.status) << hex(c.selector);
        EXPECT_EQ(mem().read32(kScratch), c.status == 0 ? c.answer : 0xCCCCCCCCu) << hex(c.selector);
    }
    exploration_enable_control_strip_test(session);
    ASSERT_EQ(call(st::Gestalt, {{3, resource_type("sdev")}, {4, kScratch + 1}}).status, 0u);
    EXPECT_EQ(mem().read32(kScratch + 1), 0u);
    EXPECT_EQ(g().r[3], 0u);
}

// The block's first word is kDevice + 8 and the pixel size at +102 is 8. The 16-bit word at +28
// reads 0 before the device list is enabled and 0xA801 after.
TEST_F(StartUpArmsTest, MainDeviceIsSeededAndMarkedForTheDeviceList) {
    session->deviceListEnabled = 0;
    ASSERT_EQ(call(st::GetMainDevice).status, 0u);
    EXPECT_EQ(g().r[3], kDevice);
    EXPECT_EQ(mem().read32(kDevice), kDevice + 8);
    EXPECT_EQ(mem().read16(kDevice + 28), 0u);
    EXPECT_EQ(mem().read16(kDevice + 102), 8u) << "pixel size";
    exploration_enable_device_list_test(session);
    // The second call zeroes +38 again, so seeding happens on every call, not just the first.
    mem().write32(kDevice + 38, 0x11111111u);  // the next call reseeds the whole block
    ASSERT_EQ(call(st::GetMainDevice).status, 0u);
    EXPECT_EQ(mem().read16(kDevice + 28), 0xA801u);
    EXPECT_EQ(mem().read32(kDevice + 38), 0u);

    run_cases(st::GetDeviceList, {{"GetDeviceList", {}, 0, kDevice}});
    // GetNextDevice from kDevice gives 0: the list holds one device.
    run_cases(st::GetNextDevice, {{"GetNextDevice", {{3, kDevice}}, 0, 0}});
    // Attributes come from the 0xA801 word at +28, whose bits 15, 13, 11 and 0 are set. So bits 0,
    // 13 and 15 answer 1 and bit 1 answers 0. Bit 16 lies outside a 16-bit word and gives status
    // 1. So does a device near the end of memory, whose word at +28 lies past it.
    run_cases(st::TestDeviceAttribute,
              {
                  {"screen device bit 0", {{3, kDevice}, {4, 0}}, 0, 1},
                  {"bit 1", {{3, kDevice}, {4, 1}}, 0, 0},
                  {"bit 13", {{3, kDevice}, {4, 13}}, 0, 1},
                  {"bit 15", {{3, kDevice}, {4, 15}}, 0, 1},
                  {"bit 16", {{3, kDevice}, {4, 16}}, 1, 0},
                  {"no device there", {{3, kGuestBase + kGuestSize - 2}, {4, 0}}, 1, 0},
              });
}

// The parameter block has ioCRefNum at +24 and csCode at +26. csCode 8 is answered with -18 twice:
// 0xFFFFFFEE in r3 and 0xFFEE in the result word at +16. csCode 9 is refused with 2, and an odd
// block with 1.
TEST_F(StartUpArmsTest, GammaRequestIsRefusedWithStatusErr) {
    mem().write16(kScratch + 24, 0);  // ioCRefNum: the main device's driver
    mem().write16(kScratch + 26, 8);  // csCode: get gamma
    ASSERT_EQ(call(st::GammaStatusRequest, {{3, kScratch}}).status, 0u);
    EXPECT_EQ(g().r[3], 0xFFFFFFEEu);
    EXPECT_EQ(mem().read16(kScratch + 16), 0xFFEEu);
    mem().write16(kScratch + 26, 9);
    EXPECT_EQ(call(st::GammaStatusRequest, {{3, kScratch}}).status, 2u) << "another status code";
    EXPECT_EQ(call(st::GammaStatusRequest, {{3, kScratch + 1}}).status, 1u) << "an odd block";
}

// new_ptr restores r3, so the dispose gets the pointer only through the register list. Disposing
// the same pointer again is refused and pc stays at the stub.
TEST_F(StartUpArmsTest, DisposePtrInZoneA) {
    const uint32_t pointer = new_ptr(session->zoneA, 40);
    ASSERT_EQ(call(st::DisposePtr, {{3, pointer}}).status, 0u);
    EXPECT_EQ(session->zoneA.memError, 0);
    const Outcome again = call(st::DisposePtr, {{3, pointer}});
    EXPECT_EQ(again.status, 2u) << "a pointer disposed twice";
    EXPECT_EQ(again.pc, st::DisposePtr);
}

// r4 is left, r5 top, r6 right and r7 bottom, keeping only their low 16 bits: 0x10030 → 0x30 and
// 0xFFFFFFFF → -1. OffsetRect with dh = -2 and dv = 3 gives left 8, top 23, right 0x2E and bottom
// 2.
TEST_F(StartUpArmsTest, SetRectAndOffsetRect) {
    ASSERT_EQ(call(st::SetRect, {{3, kScratch}, {4, 10}, {5, 20}, {6, 0x10030}, {7, 0xFFFFFFFFu}}).status,
              0u);
    EXPECT_EQ(mem().read32(kScratch), 0x0014000Au);      // top 20, left 10
    EXPECT_EQ(mem().read32(kScratch + 4), 0xFFFF0030u);  // bottom -1, right 0x30
    ASSERT_EQ(call(st::OffsetRect, {{3, kScratch}, {4, 0xFFFFFFFEu}, {5, 3}}).status, 0u);
    EXPECT_EQ(mem().read32(kScratch), 0x00170008u);
    EXPECT_EQ(mem().read32(kScratch + 4), 0x0002002Eu);
    EXPECT_EQ(call(st::SetRect, {{3, kScratch + 1}}).status, 1u) << "an odd rectangle";
    // The eight rectangle bytes would run past guest memory.
    EXPECT_EQ(call(st::OffsetRect, {{3, kGuestBase + kGuestSize - 4}}).status, 1u);
}

class AppleEventsTest : public StartUpArmsTest {
  public:
    // A transition vector of the game's at `address`.
    uint32_t vector(uint32_t index, uint32_t code = 0x10004000u, uint32_t toc = 0x1002A3A0u) {
        // Vector i sits 8 bytes apart from the next, a code word then a TOC word, so calls with
        // the same index rewrite the same address.
        const uint32_t address = kScratch + 8 * index;
        mem().write32(address, code);
        mem().write32(address + 4, toc);
        return address;
    }
    uint32_t descriptor(uint32_t address, uint32_t info = 0xFE0, uint32_t isa = 1) {
        return call(st::NewRoutineDescriptor, {{3, address}, {4, info}, {5, isa}}).status;
    }
    // A class of 0 stands for 'aevt'; the routine goes in r5, refcon in r6 and the system flag in
    // r7.
    uint32_t handler(uint32_t routine, uint32_t id = resource_type("oapp"), uint32_t eventClass = 0,
                     uint32_t refcon = 0, uint32_t system = 0) {
        if (eventClass == 0) eventClass = resource_type("aevt");
        return call(st::AEInstallEventHandler,
                    {{3, eventClass}, {4, id}, {5, routine}, {6, refcon}, {7, system}})
            .status;
    }
};

// A handler is accepted only for the routine of a pending descriptor, with class 'aevt', refcon 0
// and the system flag 0. One descriptor admits one handler. After the second pair, entry 1 holds
// class, id and routine in fields 0 to 2.
TEST_F(AppleEventsTest, HandlersFollowOneDescriptorEach) {
    EXPECT_EQ(handler(vector(0)), 2u) << "a handler before any descriptor";
    ASSERT_EQ(descriptor(vector(0)), 0u);
    EXPECT_EQ(g().r[3], vector(0)) << "the descriptor is the vector itself";
    EXPECT_EQ(handler(vector(1)), 2u) << "a handler for another routine";
    EXPECT_EQ(handler(vector(0), resource_type("oapp"), resource_type("misc")), 2u) << "another class";
    EXPECT_EQ(handler(vector(0), resource_type("oapp"), 0, 1), 2u) << "a reference constant";
    EXPECT_EQ(handler(vector(0), resource_type("oapp"), 0, 0, 1), 2u) << "a system handler";
    ASSERT_EQ(handler(vector(0)), 0u);
    EXPECT_EQ(g().r[3], 0u);
    EXPECT_EQ(handler(vector(0), resource_type("odoc")), 2u) << "twice after one descriptor";
    ASSERT_EQ(descriptor(vector(1), 0xFD0), 0u);
    ASSERT_EQ(handler(vector(1), resource_type("quit")), 0u);
    EXPECT_EQ(session->appleEvents.handlerCount, 2u);
    EXPECT_EQ(exploration_event_field(session, 1, 0), resource_type("aevt"));
    EXPECT_EQ(exploration_event_field(session, 1, 1), resource_type("quit"));
    EXPECT_EQ(exploration_event_field(session, 1, 2), vector(1));
}

// A bad procedure info, an isa of 0, a zero code or TOC word, or a vector past memory are each
// refused, and none is counted. Room holds six descriptors: the seventh is refused, and
// routines[5] holds the sixth vector's address.
TEST_F(AppleEventsTest, DescriptorChecks) {
    EXPECT_EQ(descriptor(vector(0), 0x3C0), 2u) << "a procedure information the game's handlers lack";
    EXPECT_EQ(descriptor(vector(0), 0xFE0, 0), 2u) << "a 68K routine";
    EXPECT_EQ(descriptor(vector(1, 0)), 2u) << "no code word";
    EXPECT_EQ(descriptor(vector(2, 0x10004000u, 0)), 2u) << "no TOC word";
    EXPECT_EQ(descriptor(kGuestBase + kGuestSize - 4), 2u) << "a vector past memory";
    EXPECT_EQ(session->appleEvents.routineCount, 0u);
    for (uint32_t i = 0; i < 6; ++i) ASSERT_EQ(descriptor(vector(i), 0x2C0), 0u) << i;
    EXPECT_EQ(descriptor(vector(6)), 2u) << "a seventh descriptor";
    EXPECT_EQ(session->appleEvents.routines[5], vector(5));
}

TEST_F(StartUpArmsTest, FixedClockSoundVersionAndResError) {
    // An odd address is accepted: the clock word is the bytes E0 00 00 00. Two bytes before the
    // end is refused because four don't fit.
    ASSERT_EQ(call(st::GetDateTime, {{3, kScratch + 1}}).status, 0u);
    EXPECT_EQ(mem().read8(kScratch + 1), 0xE0u);
    EXPECT_EQ(mem().read32(kScratch + 1) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(call(st::GetDateTime, {{3, kGuestBase + kGuestSize - 2}}).status, 1u);

    // The version lands byte by byte at the odd kScratch + 3, and r3 is not replaced by a status.
    // Three bytes before the end is refused.
    ASSERT_EQ(call(st::SndSoundManagerVersion, {{3, kScratch + 3}}).status, 0u);
    EXPECT_EQ(mem().read8(kScratch + 3), 0x03u);
    EXPECT_EQ(mem().read8(kScratch + 4), 0x00u);
    EXPECT_EQ(mem().read8(kScratch + 5), 0x80u);
    EXPECT_EQ(g().r[3], kScratch + 3) << "r3 stays";
    EXPECT_EQ(call(st::SndSoundManagerVersion, {{3, kGuestBase + kGuestSize - 3}}).status, 1u);

    // resError is answered only when resErrorValid is set, sign-extended: -48 → 0xFFFFFFD0.
    session->resErrorValid = 1;
    session->resError = -48;
    ASSERT_EQ(call(st::ResError).status, 0u);
    EXPECT_EQ(g().r[3], 0xFFFFFFD0u);
}

// Random is refused until InitGraf has run. A second InitGraf is refused with pc unchanged.
TEST_F(StartUpArmsTest, InitGrafOnceThenRandom) {
    EXPECT_TRUE(same_route(route(st::Random), kRefused));
    ASSERT_EQ(call(st::InitGraf, {{3, kThePort}}).status, 0u);
    EXPECT_EQ(session->qdGlobals, kThePort);
    EXPECT_EQ(session->screenRecord.seeded, 1u);
    const Outcome second = call(st::InitGraf, {{3, kThePort}});
    EXPECT_EQ(second.status, 2u) << "a second InitGraf";
    EXPECT_EQ(second.pc, st::InitGraf);
    ASSERT_EQ(call(st::Random).status, 0u);
    // The seed 1 times 16807 mod 0x7FFFFFFF is 16807 (0x41A7). The next step gives 282475249,
    // whose low half 0x3AF1 is 15089 after sign extension.
    EXPECT_EQ(g().r[3], 16807u);  // the seed 1 stepped once
    ASSERT_EQ(call(st::Random).status, 0u);
    EXPECT_EQ(g().r[3],
              static_cast<uint32_t>(static_cast<int16_t>((16807ull * 16807ull % 0x7FFFFFFFull) & 0xFFFF)));
}

// An odd port is refused before anything is stored: qdGlobals and the seeded flag stay 0.
TEST_F(StartUpArmsTest, InitGrafRefusedWithAnOddPort) {
    const Outcome out = call(st::InitGraf, {{3, kThePort + 1}});
    EXPECT_EQ(out.status, 2u);
    EXPECT_EQ(session->qdGlobals, 0u);
    EXPECT_EQ(session->screenRecord.seeded, 0u);
}

}  // namespace
