// The native level editor in place of the game's own: its sources are the
// running game's level catalog, every copy it saves is published into that
// catalog and saved with the preferences, and "Salvar e jogar" points the
// game's linear play at the copy for the frame loop to start.
#include <unistd.h>

#include <QImage>
#include <span>

#include "app/host/probe_host.h"
#include "app/host/probe_window.h"
#include "app/native/folder_listing.h"
#include "app/native/probe_native_panels.h"
#include "app/runtime_root/whole_file.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "guest/game/preferences_record.h"
#include "panels/macos_level_editor/level_document.h"
#include "platform/mac_roman.h"
#include "session/level_catalog.h"

namespace {

constexpr uint32_t kPlayModeOffset = preferences_fields::playMode.offset;
constexpr uint16_t kLinearPlay = 1;

QString mac_roman_text(const uint8_t* bytes, size_t length) {
    char utf8[32 * 3 + 1];
    size_t written = 0;
    if (mac_roman_to_utf8(bytes, length, utf8, sizeof utf8, &written) != kMacRomanOk) return {};
    return QString::fromUtf8(utf8, static_cast<qsizetype>(written));
}

// The copy of `name` in the "Levels" folder `levels`, matched by canonical
// form as a file system that decomposes names would store it. With both
// spellings beside each other, it is the one whose bytes the game holds,
// the one start-up published (the later in natural order, when both hold
// the same bytes), so that a save rewrites the file the game reads.
std::optional<QString> copy_path(int levels, const std::vector<FolderEntry>& copies, const QString& name,
                                 const QByteArray& published, const QString& directory) {
    const QString wanted = name.normalized(QString::NormalizationForm_C);
    std::vector<const FolderEntry*> spellings;
    for (const FolderEntry& entry : copies) {
        if (entry.regular && entry.name.normalized(QString::NormalizationForm_C) == wanted)
            spellings.push_back(&entry);
    }
    if (spellings.empty()) return std::nullopt;
    const FolderEntry* chosen = spellings.back();
    if (spellings.size() > 1) {
        for (auto it = spellings.rbegin(); it != spellings.rend(); ++it) {
            QByteArray bytes;
            QString ignored;
            if (read_whole_file_at(levels, (*it)->name, static_cast<qint64>(kLevelFileMaxLength), &bytes,
                                   &ignored) &&
                bytes == published) {
                chosen = *it;
                break;
            }
        }
    }
    return directory + QLatin1Char('/') + chosen->name;
}

}  // namespace

QList<LevelSource> ProbeHost::nativeLevelSources(uint32_t count, const QString& directory) {
    const int levels = open_folder_at(_prefsFD, "Levels");
    const std::vector<FolderEntry> copies = list_folder(levels);
    QList<LevelSource> sources;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t pascal[32] = {};
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (exploration_session_level_name(_exploration, &_state, i, pascal) != 0 ||
            exploration_session_level_data(_exploration, &_state, i, &bytes, &length) != 0)
            continue;
        const QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
        const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(data.constData()), length);
        if (!MazzleLevelDocument::initWithData(view, nullptr)) continue;
        LevelSource source{mac_roman_text(pascal + 1, pascal[0]), data, std::nullopt};
        if (exploration_session_level_is_user(_exploration, i) != 0)
            source.url = copy_path(levels, copies, source.name, data, directory);
        sources.append(source);
    }
    if (levels >= 0) close(levels);
    return sources;
}

void ProbeHost::openNativeEditor() {
    const uint32_t count = exploration_session_level_count(_exploration, &_state);
    const QString directory = _prefsPath + QStringLiteral("/Levels");
    const QList<LevelSource> sources = nativeLevelSources(count, directory);
    const QImage atlas(_root + QStringLiteral("/analysis/assets/editor/tiles.png"));
    ProbeEditorSheet* editor = _panels.editor ? _panels.editor(sources, directory, atlas) : nullptr;
    require(editor != nullptr,
            QStringLiteral("Não foi possível abrir o catálogo do editor (%1 arquivos)").arg(count));
    editor->setParent(this);
    _levelEditor = editor;
    _nativePanelPaused = true;
    const QPointer<ProbeHost> host(this);
    editor->present(
        _window.get(),
        [host](const QByteArray& data, const QString& name, uint64_t level, bool play, EditorError* error) {
            return host && host->nativeLevelSaved(data, name, level, play, error);
        },
        [host, editor] {
            if (!host) return;
            host->runGuarded([&] {
                if (host->_levelEditor == editor) host->_levelEditor = nullptr;
                // The editor is still inside its own callback.
                editor->deleteLater();
                host->resumeNativePanel();
            });
        });
}

bool ProbeHost::nativeLevelSaved(const QByteArray& data, const QString& name, uint64_t level, bool play,
                                 EditorError* error) {
    // The editor's save action is outside every other catch: a failure here
    // ends in the failure report, and the editor gets it as its error too.
    try {
        uint32_t index = 0;
        if (!publishNativeLevel(data, name, &index, error)) return false;
        const uint32_t record = nativePreferencesAddress();
        if (play) {
            const bool stored =
                ppc_store16(&_state, record + kPlayModeOffset, kLinearPlay) == 0 &&
                ppc_store16(&_state, game_globals::playFileIndex.address, index & 0xFFFFu) == 0 &&
                ppc_store16(&_state, game_globals::playLevelIndex.address,
                            static_cast<uint32_t>(level & 0xFFFFu)) == 0;
            if (!stored) return false;
            _playAfterEditor = true;
        }
        saveAgain();
        return true;
    } catch (const MazzleProbe& failure) {
        fail(failure.reason());
        if (error != nullptr) *error = {"Mazzle", 2, failure.reason().toStdString()};
        return false;
    }
}
