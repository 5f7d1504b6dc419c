#include "verify/verify_help.h"

#include <QJsonObject>
#include <QPointF>
#include <QString>

#include "app/host/probe_host.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "verify/verify_report.h"

namespace {

constexpr uint64_t kLimitUS = 15000000;
const QString kLimitMessage = QStringLiteral("Navegação da ajuda excedeu o tempo limite");
constexpr uint64_t kClickUS = 200000;
constexpr uint64_t kStageStepUS = 400000;
constexpr uint64_t kStageBaseUS = 800000;
constexpr int32_t kPages = 15;
constexpr uint32_t kNextWrapStage = kPages + 1;      // 16
constexpr uint32_t kPreviousWrapStage = kPages + 2;  // 17

// Points of the 640 x 480 picture.
constexpr QPointF kHelpItem(320, 365);  // on the title menu
constexpr QPointF kNext(380, 426);
constexpr QPointF kPrevious(258, 426);
constexpr QPointF kMenu(320, 426);

struct HelpState {
    int32_t pageCount = 0, page = 0, screen = 0;
};

HelpState read_help(const GuestState& guest) {
    uint32_t pageCount = 0, page = 0, screen = 0;
    require(ppc_load16_signed(&guest, game_globals::pageCount.address, &pageCount) == 0 &&
                ppc_load16_signed(&guest, game_globals::page.address, &page) == 0 &&
                ppc_load16_signed(&guest, game_globals::screen.address, &screen) == 0,
            QStringLiteral("Estado da ajuda indisponível"));
    return {int32_t(pageCount), int32_t(page), int32_t(screen)};
}

void finish(VerifyHost& host) {
    // Written only when every requirement held, so its content is fixed.
    const QJsonObject report{{"pages", kPages},
                             {"all_pages_rendered", true},
                             {"forward_backward_wrap", true},
                             {"returned_to_menu", true}};
    write_json_report(host, QStringLiteral("help-verified.json"), report, VerifyJson::kCompact);
    host.terminate();
}

// What stage s >= 1 waits for: the state the click before it leads to
// (the help screen's first page after the title menu's item, the next page
// after Next, ...). Until the game has taken that click it still shows the
// state before it, and the stage waits; any other state is a fault.
struct Expectation {
    bool reached;
    bool unchanged;  // the game still shows what it showed before the click
    QString failure;
};

Expectation expectation(uint32_t stage, const HelpState& help) {
    const bool onHelp = help.screen == game_screen::kHelpPages;
    if (stage <= uint32_t(kPages)) {
        const int32_t expected = int32_t(stage) - 1;
        return {help.page == expected && (stage > 1 || onHelp),
                stage == 1 ? !onHelp : help.page == expected - 1,
                QStringLiteral("Página esperada %1, observada %2").arg(expected).arg(help.page)};
    }
    if (stage == kNextWrapStage)
        return {help.page == 0, help.page == kPages - 1, QStringLiteral("Next não voltou à primeira página")};
    if (stage == kPreviousWrapStage)
        return {help.page == kPages - 1, help.page == 0, QStringLiteral("Prev não voltou à última página")};
    return {help.screen == game_screen::kTitleMenu, onHelp,
            QStringLiteral("A ajuda não voltou ao menu principal")};
}

// Stage s >= 1, once its time has come: reads the page variables, waits
// for the state it expects up to the check's limit, then acts.
void page_stage(VerifyHost& host, uint32_t& stage, bool late) {
    const HelpState help = read_help(host.guest());
    require(help.pageCount == kPages, QStringLiteral("Contagem incorreta das páginas de ajuda"));
    const Expectation expected = expectation(stage, help);
    if (!expected.reached) {
        if (expected.unchanged && !late) return;
        // At the limit a click the game never took fails where it shows; a
        // help screen that never opened is the limit's own failure.
        require(!(expected.unchanged && stage == 1), kLimitMessage);
        require(false, expected.failure);
    }
    require(!late, kLimitMessage);
    if (stage <= uint32_t(kPages)) {
        if (stage == 1) host.captureNamed(QStringLiteral("help-first.png"));
        if (stage == uint32_t(kPages)) host.captureNamed(QStringLiteral("help-last.png"));
        host.postTestClick(kNext);
    } else if (stage == kNextWrapStage) {
        host.postTestClick(kPrevious);
    } else if (stage == kPreviousWrapStage) {
        host.postTestClick(kMenu);
    } else {
        return finish(host);
    }
    ++stage;
}

}  // namespace

void verify_help(VerifyHost& host, uint64_t elapsedUS) {
    const bool late = elapsedUS >= kLimitUS;
    uint32_t& stage = *host.state().stage;
    // A stage acts at its time at the earliest, and then as soon as the game
    // shows what it expects.
    if (stage == 0 || elapsedUS <= stage * kStageStepUS + kStageBaseUS) {
        require(!late, kLimitMessage);
        if (stage == 0 && elapsedUS > kClickUS) {
            host.postTestClick(kHelpItem);
            stage = 1;
        }
        return;
    }
    page_stage(host, stage, late);
}
