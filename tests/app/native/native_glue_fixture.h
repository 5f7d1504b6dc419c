// The native glue's tests: the real host (its own call-ins, sheets made by
// fake factories) prepared over the kit game, with a fake clock, a window
// and view for ticks, and the runtime's run and dispatch wrapped so a test
// can count or replace them.
#pragma once

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/host/probe_window.h"
#include "app/native/probe_native_panels.h"
#include "app/view/probe_view.h"
#include "guest/core/guest_memory.h"
#include "guest/game/address_map.h"
#include "guest/game/game_globals.h"
#include "tests/app/host/probe_kit_fixture.h"
#include "tests/kit/synthetic_game.h"
#include "tests/kit/synthetic_game_layout.h"

// A preferences sheet that keeps what it was given and its completion.
struct FakePreferencesSheet : ProbePreferencesSheet {
    QByteArray record;
    QStringList names;
    Completion completion;
    void present(QWidget*, Completion done) override { completion = std::move(done); }
};

// A level editor that keeps its sources and its two callbacks.
struct FakeEditorSheet : ProbeEditorSheet {
    QList<LevelSource> sources;
    QString directory;
    bool atlas = false;
    Saved saved;
    Closed closed;
    void present(QWidget*, Saved s, Closed c) override {
        saved = std::move(s);
        closed = std::move(c);
    }
    bool hasUnsavedChanges() const override { return false; }
    void save() override {}
};

// True when every register and field of the register file is the same.
inline bool same_registers(const GuestState& a, const GuestState& b) {
    return std::memcmp(a.r, b.r, sizeof a.r) == 0 && a.lr == b.lr && a.base == b.base && a.size == b.size &&
           a.bytes == b.bytes && a.ctr == b.ctr && a.cr == b.cr && a.xer == b.xer &&
           a.current_vref == b.current_vref && std::memcmp(a.fpr, b.fpr, sizeof a.fpr) == 0;
}

// Public so table rows can arrange a test.
class NativeGlueTest : public HostKitTest {
  public:
    // A prepared host over the data folder "data" (made beforehand by a test when it needs files there).
    std::unique_ptr<ProbeHost> start() {
        auto made = std::make_unique<KitServices>(bundle());
        services = made.get();
        auto prompter = std::make_unique<RecordingPrompter>();
        alerts = prompter->shared;
        auto probe = std::make_unique<ProbeHost>(0, QString::fromStdString(folder_.at("data")), std::nullopt,
                                                 std::move(made), std::move(prompter));
        probe->_clock = [this] { return now; };
        const std::string failure = prepared(*probe);
        EXPECT_EQ(failure, "");
        probe->_window = std::make_unique<ProbeWindow>([] {});
        probe->_window->setContentSize(QSize(640, 480));
        probe->_view = probe->_window->view();
        probe->_view->clock = probe->_clock;
        wrap(*probe);
        probe->_panels.preferences = [this](const QByteArray& record, const QStringList& names) {
            auto* sheet = new FakePreferencesSheet;
            sheet->record = record;
            sheet->names = names;
            preferences = sheet;
            return sheet;
        };
        probe->_panels.editor = [this](const QList<LevelSource>& sources, const QString& directory,
                                       const QImage& atlas) -> ProbeEditorSheet* {
            if (sources.isEmpty() || atlas.isNull()) return nullptr;
            auto* sheet = new FakeEditorSheet;
            sheet->sources = sources;
            sheet->directory = directory;
            sheet->atlas = !atlas.isNull();
            editor = sheet;
            return sheet;
        };
        probe->_panels.draw = [this](uint32_t count) {
            draws.push_back(count);
            return count - 1;
        };
        return probe;
    }

    // Counts each run and its steps afterwards; a test may replace either answer.
    void wrap(ProbeHost& probe) {
        const ProbeRuntime real = probe._runtime;
        probe._runtime.run = [this, real](GuestState* state, RunControl* control) {
            if (control->stop == kHostCallInSentinel && control->pc == game_routines::gameSaveRoutine &&
                control->steps == 0)
                ++saveRuns;
            const int result = runAnswer ? runAnswer(state, control) : real.run(state, control);
            ++runs;
            lastSteps = control->steps;
            return result;
        };
        probe._runtime.dispatch = [this, real](Exploration* session, GuestState* state, uint32_t* pc) {
            return dispatchAnswer ? dispatchAnswer(session, state, pc) : real.dispatch(session, state, pc);
        };
        probe._runtime.queueEvent = [this, real](Exploration* session, const uint8_t* record,
                                                 uint64_t length) {
            queued.emplace_back(record, record + length);
            return real.queueEvent(session, record, length);
        };
    }

    static uint32_t load32(ProbeHost& probe, uint32_t address) {
        uint32_t value = 0;
        EXPECT_EQ(ppc_load32_unaligned(&probe._state, address, &value), 0);
        return value;
    }
    static uint32_t load16(ProbeHost& probe, uint32_t address) {
        uint32_t value = 0;
        EXPECT_EQ(ppc_load16_signed(&probe._state, address, &value), 0);
        return value & 0xFFFFu;
    }
    static uint32_t load8(ProbeHost& probe, uint32_t address) {
        uint32_t value = 0;
        EXPECT_EQ(ppc_load8(&probe._state, address, &value), 0);
        return value;
    }
    static void store32(ProbeHost& probe, uint32_t address, uint32_t value) {
        ASSERT_EQ(ppc_store32_unaligned(&probe._state, address, value), 0);
    }
    // The guest's preferences record as host bytes.
    static QByteArray record(ProbeHost& probe) {
        const uint32_t at = probe.nativePreferencesAddress();
        return QByteArray(reinterpret_cast<const char*>(probe._state.bytes + (at - probe._state.base)), 1568);
    }
    static void put16(QByteArray& bytes, int offset, uint16_t value) {
        bytes[offset] = static_cast<char>(value >> 8);
        bytes[offset + 1] = static_cast<char>(value & 0xFF);
    }
    // The first message the failure alert showed, or "".
    std::string failure() const {
        if (alerts->failures.empty()) return "";
        const QString shown = alerts->failures.front();
        const qsizetype bar = shown.indexOf(QLatin1Char('|'));
        return shown.mid(bar + 1).section(QLatin1Char('\n'), 0, 0).toStdString();
    }
    // A key-down record for `character` in the view's queue.
    static void pressKey(ProbeHost& probe, char character) {
        ClassicRecord key{};
        key[1] = 3;
        key[5] = static_cast<uint8_t>(character);
        probe._view->events.push_back(key);
    }
    void tick(ProbeHost& probe, int count = 1) {
        for (int i = 0; i < count; ++i) {
            now += 8333;
            probe.tick();
        }
    }

    KitServices* services = nullptr;
    std::shared_ptr<RecordingPrompter::Shared> alerts;
    uint64_t now = 1'000'000'000;
    FakePreferencesSheet* preferences = nullptr;
    FakeEditorSheet* editor = nullptr;
    std::vector<uint32_t> draws;
    std::function<int(GuestState*, RunControl*)> runAnswer;
    std::function<uint32_t(Exploration*, GuestState*, uint32_t*)> dispatchAnswer;
    uint32_t runs = 0;
    uint32_t saveRuns = 0;
    uint32_t lastSteps = 0;
    std::vector<std::vector<uint8_t>> queued;
};
