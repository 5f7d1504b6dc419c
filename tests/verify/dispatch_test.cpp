// The dispatcher hands each call to the first check its mode flags pick.
#include <gtest/gtest.h>

#include "tests/verify/fake_verify_host.h"
#include "verify/verify_harness.h"

namespace {

// One dispatch case: the mode flags, the value of the transitions variable, and the one check
// expected to run.
struct DispatchRow {
    const char* label;
    VerifyFlags flags;
    const char* transitions;  // MAZZLE_VERIFY_HD_TRANSITIONS, or null for unset
    const char* expected;
};

// Ordered by priority: game parameters, native panels, quit, the long-play pair, help, keyboard,
// storage and finally plain input; most rows set a higher-ranked flag beside a lower one to show
// which wins.
const DispatchRow kRows[] = {
    {"plain", {.verify = true}, nullptr, "plain"},
    {"parameters first",
     {.verify = true, .storageCheck = 2, .quitCheck = true, .parameterCheck = true},
     nullptr,
     "parameters"},
    {"native panels before quit",
     {.verify = true, .quitCheck = true, .nativePanelsCheck = 2},
     nullptr,
     "panels"},
    {"quit before long", {.verify = true, .longCheck = true, .quitCheck = true}, nullptr, "quit"},
    {"long play", {.verify = true, .helpCheck = true, .longCheck = true}, nullptr, "long"},
    {"transitions only for 1", {.verify = true, .longCheck = true}, "1", "transitions"},
    {"true is not 1", {.verify = true, .longCheck = true}, "true", "long"},
    {"01 is not 1", {.verify = true, .longCheck = true}, "01", "long"},
    {"help before keyboard", {.verify = true, .keyboardCheck = true, .helpCheck = true}, nullptr, "help"},
    {"keyboard before storage",
     {.verify = true, .storageCheck = 3, .keyboardCheck = true},
     nullptr,
     "keyboard"},
    {"storage", {.verify = true, .storageCheck = 3}, nullptr, "storage"},
};

TEST(VerifyDispatch, EachFlagPicksItsCheckInOrder) {
    for (const DispatchRow& row : kRows) {
        FakeVerifyHost host;
        host.modeFlags = row.flags;
        // With long play chosen, the transitions check replaces it only when the variable is
        // exactly "1"; "true" and "01" keep long play.
        if (row.transitions) host.env["MAZZLE_VERIFY_HD_TRANSITIONS"] = row.transitions;
        std::vector<std::string> called;
        // Builds a check that records its name and asserts that the elapsed value reaches it
        // unchanged.
        auto named = [&called](const char* name) {
            return [&called, name](VerifyHost&, uint64_t elapsed) {
                EXPECT_EQ(elapsed, 777u);
                called.push_back(name);
            };
        };
        // Positional order of VerifyChecks; the tenth slot stays null because verifyInput does not
        // reach it in these rows.
        VerifyChecks checks{named("parameters"), named("panels"), named("quit"),     named("transitions"),
                            named("long"),       named("help"),   named("keyboard"), named("storage"),
                            named("plain"),      nullptr};
        VerifyHarness harness(host, checks);
        harness.verifyInput(777);
        // Exactly one check must run per call, and it must be the expected one.
        EXPECT_EQ(called, std::vector<std::string>{row.expected}) << row.label;
    }
}

// The variable is read on each verifyInput, not when the harness is built, so setting it between
// calls switches long play to transitions.
TEST(VerifyDispatch, TheTransitionsVariableIsReadOnEveryCall) {
    FakeVerifyHost host;
    host.modeFlags = {.verify = true, .longCheck = true};
    std::string last;
    VerifyChecks checks;
    checks.longPlay = [&last](VerifyHost&, uint64_t) { last = "long"; };
    checks.hdTransitions = [&last](VerifyHost&, uint64_t) { last = "transitions"; };
    VerifyHarness harness(host, checks);
    harness.verifyInput(1);
    EXPECT_EQ(last, "long");
    host.env["MAZZLE_VERIFY_HD_TRANSITIONS"] = "1";
    harness.verifyInput(2);
    EXPECT_EQ(last, "transitions");
}

// Once a check terminates the host, later calls through the harness run nothing; storageCheck 2
// lets the first verifyStorage reach one of the two storage entries.
TEST(VerifyDispatch, NoCheckRunsOnceOneAskedToQuit) {
    FakeVerifyHost host;
    host.modeFlags = {.verify = true, .storageCheck = 2};
    int runs = 0;
    VerifyChecks checks;
    checks.storage = [&runs](VerifyHost& h, uint64_t) { ++runs, h.terminate(); };
    checks.storageVerdict = [&runs](VerifyHost& h) { ++runs, h.terminate(); };
    VerifyHarness harness(host, checks);
    harness.verifyStorage();
    harness.verifyStorage();
    harness.verifyInput(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(host.terminations, 1);
}

// A mode whose check slot is empty must fail with a message naming the mode, both through
// verifyInput and through the direct verifyNativePanels entry.
TEST(VerifyDispatch, AModeWithoutItsCheckFailsInsteadOfRunningForever) {
    FakeVerifyHost host;
    host.modeFlags = {.verify = true, .nativePanelsCheck = 1};
    VerifyChecks checks = verify_checks();
    checks.nativePanels = nullptr;
    VerifyHarness harness(host, checks);
    EXPECT_EQ(failure_of([&] { harness.verifyInput(1); }),
              "Verificação indisponível nesta versão: native-panels");
    EXPECT_EQ(failure_of([&] { harness.verifyNativePanels(1); }),
              "Verificação indisponível nesta versão: native-panels");
}

// verify_checks must fill each mode's slot and the storage verdict, so the failure above cannot
// occur with the default set.
TEST(VerifyDispatch, EveryModeHasItsCheck) {
    const VerifyChecks checks = verify_checks();
    for (const VerifyCheck* check :
         {&checks.gameParameters, &checks.nativePanels, &checks.quit, &checks.hdTransitions, &checks.longPlay,
          &checks.help, &checks.keyboard, &checks.storage, &checks.plainInput})
        EXPECT_TRUE(bool(*check));
    EXPECT_TRUE(bool(checks.storageVerdict));
}

// The frozen tick calls the native-panels check straight, not through the
// mode's dispatch, and not after a quit was asked.
TEST(VerifyDispatch, TheFrozenTickReachesTheNativePanelsCheck) {
    FakeVerifyHost host;
    host.modeFlags = {.verify = true, .nativePanelsCheck = 1};
    std::vector<uint64_t> calls;
    VerifyChecks checks;
    checks.nativePanels = [&calls](VerifyHost&, uint64_t elapsed) { calls.push_back(elapsed); };
    VerifyHarness harness(host, checks);
    harness.verifyNativePanels(5);
    // After terminate the direct call is skipped too, so only elapsed 5 is recorded.
    host.terminate();
    harness.verifyNativePanels(6);
    EXPECT_EQ(calls, std::vector<uint64_t>{5});
}

}  // namespace
