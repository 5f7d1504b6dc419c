// The help check over a fake host whose help screen follows the clicks the
// check sends: Next and Previous wrap around fifteen pages, the menu button
// returns to the title menu.
#include <gtest/gtest.h>

#include "guest/game/game_globals.h"
#include "tests/verify/fake_verify_host.h"
#include "verify/verify_help.h"

namespace {

namespace gg = game_globals;

// A help screen that takes the clicks sent so far, with faults to taste.
struct HelpFixture {
    HelpFixture() {
        host.modeFlags = {.verify = true, .helpCheck = true};
        write(15, 0, 1);
    }
    void write(int16_t pageCount, int16_t page, int16_t screen) {
        host.memory.write16(gg::pageCount.address, uint16_t(pageCount));
        host.memory.write16(gg::page.address, uint16_t(page));
        host.memory.write16(gg::screen.address, uint16_t(screen));
    }
    // The game's frames between two calls: each click sent is taken, once
    // `lagUS` has passed since it was sent.
    void play(uint64_t nowUS = UINT64_MAX) {
        const auto due = [&] { return taken >= sentAtUS.size() || nowUS - sentAtUS[taken] >= lagUS; };
        for (; taken < host.inputs.size() && due(); ++taken) {
            const QPointF point = host.inputs[taken].point;
            if (screen == 1 && point == QPointF(320, 365)) {
                screen = 5;
                page = 0;
            } else if (screen == 5 && point == QPointF(380, 426)) {
                if (missNextAt == taken) continue;
                page = page + 1 < 15 ? page + 1 : wrapNext ? 0 : 14;
            } else if (screen == 5 && point == QPointF(258, 426)) {
                page = page > 0 ? page - 1 : wrapPrevious ? 14 : 0;
            } else if (screen == 5 && point == QPointF(320, 426)) {
                screen = 1;
            }
        }
        write(pageCount, int16_t(page), int16_t(screen));
    }
    // Calls the check every 0.1 s up to `endUS` (by default just past the
    // 15 s limit), the game playing between calls.
    std::string run(uint64_t endUS = 15000000) {
        return failure_of([&] {
            for (uint64_t t = 100000; t <= endUS && host.terminations == 0; t += 100000) {
                play(t);
                verify_help(host, t + 1);
                sentAtUS.resize(host.inputs.size(), t + 1);
            }
        });
    }
    FakeVerifyHost host;
    size_t taken = 0;
    int screen = 1, page = 0;
    int16_t pageCount = 15;
    bool wrapNext = true, wrapPrevious = true;
    size_t missNextAt = SIZE_MAX;  // index of a click the game does not take
    uint64_t lagUS = 0;
    std::vector<uint64_t> sentAtUS;  // when each click was sent
};

TEST(Help, PagesForwardWrapsBothWaysAndReturnsToTheMenu) {
    HelpFixture help;
    EXPECT_EQ(help.run(), "");
    EXPECT_EQ(help.host.terminations, 1);
    EXPECT_EQ(help.host.stage, 18u);
    // The help item, fifteen Next, Previous, the menu button: all to the view.
    ASSERT_EQ(help.host.inputs.size(), 18u);
    for (const SentInput& click : help.host.inputs) EXPECT_EQ(click.route, SentInput::kView);
    EXPECT_EQ(help.host.inputs[0].point, QPointF(320, 365));
    EXPECT_EQ(help.host.inputs[15].point, QPointF(380, 426));
    EXPECT_EQ(help.host.inputs[16].point, QPointF(258, 426));
    EXPECT_EQ(help.host.inputs[17].point, QPointF(320, 426));
    EXPECT_EQ(help.host.captures, (std::vector<std::string>{"help-first.png", "help-last.png"}));
    EXPECT_EQ(
        help.host.reports.at("help-verified.json"),
        R"({"all_pages_rendered":true,"forward_backward_wrap":true,"pages":15,"returned_to_menu":true})");
}

TEST(Help, StagesActAtTheirTimes) {
    HelpFixture help;
    verify_help(help.host, 200000);
    EXPECT_TRUE(help.host.inputs.empty());
    verify_help(help.host, 200001);
    help.play();
    for (uint32_t s = 1; s <= 3; ++s) {
        verify_help(help.host, s * 400000 + 800000);
        EXPECT_EQ(help.host.inputs.size(), s) << "stage " << s << " waits for its time";
        verify_help(help.host, s * 400000 + 800001);
        EXPECT_EQ(help.host.inputs.size(), s + 1);
        help.play();
    }
}

TEST(Help, AGameThatMissesOrStopsFailsWhereItShows) {
    struct Row {
        const char* label;
        size_t missNextAt;
        bool wrapNext, wrapPrevious;
        int16_t pageCount;
        const char* failure;
    };
    const Row rows[] = {
        {"a missed Next", 5, true, true, 15, "Página esperada 5, observada 4"},
        {"Next stuck on the last page", SIZE_MAX, false, true, 15, "Next não voltou à primeira página"},
        {"Previous stuck on the first page", SIZE_MAX, true, false, 15, "Prev não voltou à última página"},
        {"fourteen pages", SIZE_MAX, true, true, 14, "Contagem incorreta das páginas de ajuda"},
    };
    for (const Row& row : rows) {
        HelpFixture help;
        help.missNextAt = row.missNextAt;
        help.wrapNext = row.wrapNext;
        help.wrapPrevious = row.wrapPrevious;
        help.pageCount = row.pageCount;
        EXPECT_EQ(help.run(), row.failure) << row.label;
        EXPECT_TRUE(help.host.reports.empty()) << row.label;
        EXPECT_EQ(help.host.terminations, 0) << row.label;
    }
}

TEST(Help, TheCountIsReadAtTheLastStagesToo) {
    HelpFixture help;
    EXPECT_EQ(help.run(7500000), "");
    EXPECT_EQ(help.host.stage, 17u);
    help.pageCount = 16;
    EXPECT_EQ(help.run(), "Contagem incorreta das páginas de ajuda");
}

TEST(Help, StaysOnHelpAfterTheMenuButton) {
    HelpFixture help;
    EXPECT_EQ(help.run(7600000), "");
    EXPECT_EQ(help.host.stage, 18u);
    help.host.inputs.pop_back();  // the menu click never reached the game
    help.taken = help.host.inputs.size();
    EXPECT_EQ(help.run(), "A ajuda não voltou ao menu principal");
}

TEST(Help, AStallPast15sFailsMidPages) {
    HelpFixture help;
    EXPECT_EQ(help.run(3000000), "");
    EXPECT_LT(help.host.stage, 15u);
    // The ticks resume after the stall: the game takes the click, then the check looks.
    help.play();
    EXPECT_EQ(failure_of([&] { verify_help(help.host, 14999999); }), "");
    help.play();
    EXPECT_EQ(failure_of([&] { verify_help(help.host, 15000000); }),
              "Navegação da ajuda excedeu o tempo limite");
}

// A loaded machine takes each click late: every stage waits for the page it
// expects (a page sampled 0.4 s after its click failed here), up to the limit.
TEST(Help, AGameThatTakesClicksLatePasses) {
    for (const uint64_t lag : {450000u, 600000u}) {
        HelpFixture help;
        help.lagUS = lag;
        EXPECT_EQ(help.run(), "") << lag;
        EXPECT_EQ(help.host.terminations, 1) << lag;
        EXPECT_EQ(help.host.captures, (std::vector<std::string>{"help-first.png", "help-last.png"})) << lag;
    }
    HelpFixture tooSlow;
    tooSlow.lagUS = 1500000;
    EXPECT_EQ(tooSlow.run(), "Página esperada 9, observada 8");
}

// A help screen that never opens fails at the limit with the limit's message.
TEST(Help, AHelpScreenThatNeverOpensFailsAtTheLimit) {
    HelpFixture help;
    help.lagUS = UINT64_MAX;
    EXPECT_EQ(help.run(), "Navegação da ajuda excedeu o tempo limite");
    EXPECT_EQ(help.host.stage, 1u);
    EXPECT_EQ(help.host.inputs.size(), 1u);
    EXPECT_TRUE(help.host.captures.empty()) << "no capture of the title menu as the first page";
}

TEST(Help, UnreadablePageVariablesFail) {
    HelpFixture help;
    help.host.stage = 1;
    help.host.memory.state().size = game_globals::screen.address - help.host.memory.state().base;
    EXPECT_EQ(failure_of([&] { verify_help(help.host, 1200001); }), "Estado da ajuda indisponível");
}

}  // namespace
