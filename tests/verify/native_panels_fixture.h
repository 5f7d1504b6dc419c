// The native-panels check over the fake host: a preferences record with
// high scores in guest memory, a title menu whose Level Editor bar lights
// red under the pointer (late, partly or never, to taste), a title that may
// take its time to settle, and the catalog's built-in files.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QRect>
#include <string>

#include "guest/game/game_globals.h"
#include "tests/kit/synthetic_game.h"
#include "tests/panels/preferences_panel_fixture.h"
#include "tests/verify/fake_verify_host.h"
#include "verify/verify_native_panels.h"

inline constexpr uint32_t kFakeTitleMenu = 0x10200000u;
inline const QRect kLevelEditorBar(235, 314, 170, 30);

inline QByteArray to_bytes(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

struct NativePanelsFixture {
    NativePanelsFixture() {
        host.modeFlags = {.verify = true, .nativePanelsCheck = 1};
        QByteArray record = preferences_bytes();
        for (int i = 1058; i < 1568; ++i) record[i] = static_cast<char>(i * 7);
        writeRecord(record);
        host.memory.write16(game_globals::screen.address, uint16_t(game_screen::kTitleMenu));
        host.memory.write32(game_globals::mainMenu.address, kFakeTitleMenu);
        host.memory.write16(kFakeTitleMenu, 0xFFFFu);
        const uint32_t item3 = kFakeTitleMenu + 4 + 272 * 3;
        host.memory.write16(item3, 320);
        host.memory.write16(item3 + 2, 330);
        host.memory.write8(item3 + 268, 1);
        host.levels = {{"Zub Levels", to_bytes(synthetic_game::builtin_level_file(0))},
                       {"Zub More", to_bytes(synthetic_game::builtin_level_file(1))}};
        drawMenu(false);
    }

    void writeRecord(const QByteArray& record) {
        for (int i = 0; i < record.size(); ++i)
            host.memory.write8(host.preferencesAddress + uint32_t(i), static_cast<uint8_t>(record[i]));
    }
    QByteArray record() const {
        QByteArray bytes(1568, 0);
        for (int i = 0; i < 1568; ++i)
            bytes[i] = static_cast<char>(host.memory.read8(host.preferencesAddress + uint32_t(i)));
        return bytes;
    }

    // The menu bar: grey, or red in its first `redPixels` pixels (row by row).
    void drawMenu(bool hovered) {
        host.bitmap.fill(Qt::black);
        QPainter painter(&host.bitmap);
        painter.fillRect(kLevelEditorBar, QColor(90, 90, 90));
        painter.end();
        if (hovered) {
            for (int i = 0; i < redPixels; ++i)
                host.bitmap.setPixelColor(kLevelEditorBar.left() + i % 170, kLevelEditorBar.top() + i / 170,
                                          QColor(200, 30, 30));
        } else if (keepHighlightRow) {
            for (int x = kLevelEditorBar.left(); x <= kLevelEditorBar.right(); ++x)
                host.bitmap.setPixelColor(x, kLevelEditorBar.top() + 5, QColor(200, 30, 30));
        }
        host.memory.write16(kFakeTitleMenu, hovered ? 3 : 0xFFFFu);
    }

    // What keeps the title from being settled on screen before `settledUS`.
    enum class Unsettled {
        kNothing,
        kNotOnTitle,     // the game is still loading
        kMoveQueued,     // the pointer's move waits in the view's queue
        kMoveInMailbox,  // it waits in the session's mailbox
        kNotPresented,   // the game drew its title, no frame was presented since
        kStillDrawing,   // each frame presented shows another bar
        kStillHovered,   // the game still has the Level Editor item lit
    };

    // Before the title settles the view shows the black picture of a title
    // not drawn yet, or what the unsettled state gives.
    void playUnsettled(uint64_t nowUS) {
        host.bitmap.fill(Qt::black);
        host.memory.write16(kFakeTitleMenu, 0xFFFFu);
        switch (unsettled) {
            case Unsettled::kNotOnTitle:
                host.memory.write16(game_globals::screen.address, uint16_t(game_screen::kNone));
                break;
            case Unsettled::kMoveQueued:
                host.queued = 1;
                break;
            case Unsettled::kMoveInMailbox:
                host.pending = 1;
                break;
            case Unsettled::kNotPresented:
                host.presented = false;
                break;
            case Unsettled::kStillDrawing: {
                QPainter painter(&host.bitmap);
                painter.fillRect(kLevelEditorBar, QColor(90, 90, 100 + int(nowUS / 10000 % 2) * 40));
                break;
            }
            case Unsettled::kStillHovered:
                drawMenu(true);
                break;
            case Unsettled::kNothing:
                break;
        }
    }

    // The game's frames up to `nowUS`: the hover follows the pointer once it
    // has rested on the bar for `lightAfterUS`.
    void play(uint64_t nowUS) {
        if (unsettled != Unsettled::kNothing) {
            if (nowUS < settledUS) return playUnsettled(nowUS);
            host.memory.write16(game_globals::screen.address, uint16_t(game_screen::kTitleMenu));
            host.queued = 0;
            host.pending = 0;
            host.presented = true;
        }
        const bool on = kLevelEditorBar.contains(host.pointer.toPoint());
        if (on && restingSinceUS == UINT64_MAX) restingSinceUS = nowUS;
        if (!on) restingSinceUS = UINT64_MAX;
        drawMenu(on && nowUS - restingSinceUS >= lightAfterUS);
    }

    // Calls the check every 10 ms from `fromUS` to `toUS` or until it stops
    // at `untilStage`, the game playing before each call; the failure, or empty.
    std::string run(uint64_t fromUS, uint64_t toUS, uint32_t untilStage = UINT32_MAX) {
        return failure_of([&] {
            for (uint64_t t = fromUS; t <= toUS && host.terminations == 0 && host.stage != untilStage;
                 t += 10000) {
                play(t);
                verify_native_panels(host, t);
            }
        });
    }

    FakeVerifyHost host;
    int redPixels = 170 * 30;
    bool keepHighlightRow = false;
    uint64_t lightAfterUS = 0;
    uint64_t restingSinceUS = UINT64_MAX;
    Unsettled unsettled = Unsettled::kNothing;
    uint64_t settledUS = 0;
};
