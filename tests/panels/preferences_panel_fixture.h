// Preferences records and a presented panel for the sheet's tests.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <string>

#include "panels/preferences_panel.h"

// A record with valid, distinct keys, volume 32, speed 50, selected songs
// and no stored song names; every other byte zero unless a test fills it.
inline QByteArray preferences_bytes() {
    QByteArray bytes(1568, 0);
    const uint16_t fields[][2] = {{0, 28},  {2, 29},  {4, 31}, {6, 30}, {8, 'P'},
                                  {10, 32}, {16, 50}, {18, 2}, {22, 1}};
    for (const auto& field : fields) {
        bytes[field[0]] = static_cast<char>(field[1] >> 8);
        bytes[field[0] + 1] = static_cast<char>(field[1]);
    }
    return bytes;
}

inline void set_word(QByteArray* bytes, int offset, uint16_t value) {
    (*bytes)[offset] = static_cast<char>(value >> 8);
    (*bytes)[offset + 1] = static_cast<char>(value);
}

inline uint16_t get_word(const QByteArray& bytes, int offset) {
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[offset]) << 8) |
                                 static_cast<uint8_t>(bytes[offset + 1]));
}

// Stores a Pascal song name of Mac Roman bytes.
inline void set_song(QByteArray* bytes, int offset, const std::string& macRoman) {
    (*bytes)[offset] = static_cast<char>(macRoman.size());
    for (size_t i = 0; i < macRoman.size(); ++i) (*bytes)[offset + 1 + static_cast<int>(i)] = macRoman[i];
}

inline const QStringList kMusicNames = {"Abertura.mod", "Corrida.mod", "Vitória.mod"};

// A panel presented without a parent, recording every call of its completion.
struct PresentedPanel {
    std::unique_ptr<MazzlePreferencesPanel> panel;
    int calls = 0;
    std::optional<QByteArray> result;
    bool hiddenAtCall = false;

    explicit PresentedPanel(const QByteArray& bytes, const QStringList& names = kMusicNames)
        : panel(MazzlePreferencesPanel::initWithData(bytes, names)) {
        if (!panel) return;
        panel->presentInWindow(nullptr, [this](std::optional<QByteArray> record) {
            ++calls;
            result = std::move(record);
            hiddenAtCall = !panel->panel()->isVisible();
        });
    }
};
