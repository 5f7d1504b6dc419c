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

void finish(VerifyHost& host, const HelpState& help) {
    require(help.screen == game_screen::kTitleMenu, QStringLiteral("A ajuda não voltou ao menu principal"));
    // Written only when every requirement held, so its content is fixed.
    const QJsonObject report{{"pages", kPages},
                             {"all_pages_rendered", true},
                             {"forward_backward_wrap", true},
                             {"returned_to_menu", true}};
    write_json_report(host, QStringLiteral("help-verified.json"), report, VerifyJson::kCompact);
    host.terminate();
}

// Stage s >= 1 reads the page variables and acts on them.
void page_stage(VerifyHost& host, uint32_t& stage) {
    const HelpState help = read_help(host.guest());
    require(help.pageCount == kPages, QStringLiteral("Contagem incorreta das páginas de ajuda"));
    if (stage <= uint32_t(kPages)) {
        const int32_t expected = int32_t(stage) - 1;
        require(help.page == expected,
                QStringLiteral("Página esperada %1, observada %2").arg(expected).arg(help.page));
        if (stage == 1) host.captureNamed(QStringLiteral("help-first.png"));
        if (stage == uint32_t(kPages)) host.captureNamed(QStringLiteral("help-last.png"));
        host.postTestClick(kNext);
    } else if (stage == kNextWrapStage) {
        require(help.page == 0, QStringLiteral("Next não voltou à primeira página"));
        host.postTestClick(kPrevious);
    } else if (stage == kPreviousWrapStage) {
        require(help.page == kPages - 1, QStringLiteral("Prev não voltou à última página"));
        host.postTestClick(kMenu);
    } else {
        return finish(host, help);
    }
    ++stage;
}

}  // namespace

void verify_help(VerifyHost& host, uint64_t elapsedUS) {
    require(elapsedUS < kLimitUS, QStringLiteral("Navegação da ajuda excedeu o tempo limite"));
    uint32_t& stage = *host.state().stage;
    if (stage == 0) {
        if (elapsedUS > kClickUS) {
            host.postTestClick(kHelpItem);
            stage = 1;
        }
    } else if (elapsedUS > stage * kStageStepUS + kStageBaseUS) {
        page_stage(host, stage);
    }
}
