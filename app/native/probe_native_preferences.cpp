// The native preferences sheet in place of the game's own screen: the
// game's record is copied out, the game stands still while the sheet is
// open, and an applied record is written back, made to drive the frame
// period, the volume and the music through the game's own routines, and
// saved through the game's save routine.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "app/host/probe_host.h"
#include "app/host/probe_window.h"
#include "app/native/folder_listing.h"
#include "app/native/pascal_name.h"
#include "app/native/probe_native_panels.h"
#include "app/view/probe_view.h"
#include "guest/core/big_endian.h"
#include "guest/core/guest_memory.h"
#include "guest/game/address_map.h"
#include "guest/game/game_globals.h"
#include "guest/game/preferences_record.h"

namespace {

namespace pf = preferences_fields;

// The Pascal-string song name inside the record; songMenuName reads its length byte here.
constexpr uint32_t kSongMenuOffset = pf::songMenu.offset;
// musicMode values: 0 stops the music, 1 draws a random song, and any other value plays the name
// at kSongMenuOffset.
constexpr int32_t kNoMusic = 0;
constexpr int32_t kRandomMusic = 1;

// The 1,568 bytes of a record the sheet answered with, as the record.
PreferencesRecord as_record(const QByteArray& bytes) {
    // A shorter input fills only its own length; a longer one is cut at the record's size.
    PreferencesRecord record;
    std::memcpy(record.bytes.data(), bytes.constData(),
                std::min<size_t>(record.bytes.size(), static_cast<size_t>(bytes.size())));
    return record;
}

// The Music folder's entries other than hidden files and Finder icons.
std::vector<FolderEntry> music_entries(const QString& root) {
    // When the Music folder cannot be opened, list_folder gets -1 and the list is empty.
    const QString path = root + QStringLiteral("/extracted/Mazzle Dorudo/Music");
    const int folder = open(path.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<FolderEntry> entries = list_folder(folder);
    if (folder >= 0) close(folder);
    // Both the sheet's names and the random draw go through this filter, so neither sees these
    // entries.
    std::erase_if(entries, [](const FolderEntry& entry) {
        return entry.name.startsWith(QLatin1Char('.')) || entry.name.startsWith(QStringLiteral("Icon"));
    });
    return entries;
}

}  // namespace

QStringList ProbeHost::nativeMusicNames() const {
    QStringList names;
    for (const FolderEntry& entry : music_entries(_root)) names.append(entry.name);
    return names;
}

// Copies the record out of guest memory, hands it to the sheet factory with the music names and
// pauses the game. The snapshot also rides in the completion so applying can tell what changed.
void ProbeHost::openNativePreferences() {
    const uint32_t address = nativePreferencesAddress();
    // nativePreferencesAddress has checked that all 1,568 bytes lie inside guest memory before
    // this raw read.
    const QByteArray snapshot(reinterpret_cast<const char*>(_state.bytes + (address - _state.base)),
                              kPreferencesRecordSize);
    ProbePreferencesSheet* sheet =
        _panels.preferences ? _panels.preferences(snapshot, nativeMusicNames()) : nullptr;
    require(sheet != nullptr, QStringLiteral("Não foi possível abrir as preferências"));
    // Owned by the host until its completion lets it go.
    sheet->setParent(this);
    _preferencesPanel = sheet;
    _nativePanelPaused = true;
    const QPointer<ProbeHost> host(this);
    sheet->present(_window.get(), [host, snapshot](std::optional<QByteArray> edited) {
        if (host) host->completeNativePreferences(snapshot, edited);
    });
}

void ProbeHost::completeNativePreferences(const QByteArray& snapshot,
                                          const std::optional<QByteArray>& edited) {
    // The game resumes only after the edited record, if any, has been applied and the sheet
    // released.
    runGuarded([&] {
        if (edited) applyNativePreferences(snapshot, *edited);
        // The sheet is still on its way out of its own callback.
        if (QObject* sheet = _preferencesPanel.data()) sheet->deleteLater();
        _preferencesPanel = nullptr;
        resumeNativePanel();
    });
}

// The whole edited record is written first, then frame period, volume and music are driven from
// it. saveAgain stores it even if a save already ran.
void ProbeHost::applyNativePreferences(const QByteArray& snapshot, const QByteArray& edited) {
    const uint32_t address = nativePreferencesAddress();
    require(edited.size() == static_cast<qsizetype>(kPreferencesRecordSize),
            QStringLiteral("Preferências indisponíveis"));
    std::memcpy(_state.bytes + (address - _state.base), edited.constData(), kPreferencesRecordSize);

    const PreferencesRecord before = as_record(snapshot), after = as_record(edited);
    // gameSpeed must be 25 to 100; the period is 1000 / speed in integers, so 25 gives 40, 50
    // gives 20, 30 gives 33 and 100 gives 10.
    const int32_t speed = preferences_get(after, pf::gameSpeed);
    require(speed >= 25 && speed <= 100 &&
                ppc_store32(&_state, game_globals::framePeriod.address, 1000 / speed) == 0,
            QStringLiteral("Velocidade inválida"));
    if (_audioHost)
        _audioHost->setVolume(
            static_cast<float>(preferences_output_volume(preferences_get(after, pf::gameVolume))));

    // Music is touched only when the snapshot and the edited record differ in it, so reapplying
    // unchanged settings leaves the current song playing.
    if (preferences_music_changed(before, after)) {
        const int32_t mode = preferences_get(after, pf::musicMode);
        if (mode == kNoMusic) {
            uint32_t mixer = 0;
            require(ppc_load32(&_state, game_globals::mixer.address, &mixer) == 0,
                    QStringLiteral("Mixer indisponível"));
            runNativeRoutine(game_routines::stopMusicRoutine, mixer, 0);
            require(ppc_store8(&_state, game_globals::musicPlaying.address, 0) == 0,
                    QStringLiteral("Mixer indisponível"));
        } else {
            playNativeSong(mode == kRandomMusic ? randomSongName() : songMenuName(edited));
        }
        runNativeRoutine(game_routines::songCaptionRoutine, 1, 0);
    }

    saveAgain();
}

QByteArray ProbeHost::songMenuName(const QByteArray& record) {
    // The first byte is the name's length, so a length of 5 gives the 6 bytes of the whole Pascal
    // string, length byte included.
    const uint8_t length = static_cast<uint8_t>(record[kSongMenuOffset]);
    return record.mid(kSongMenuOffset, 1 + length);
}

QByteArray ProbeHost::randomSongName() {
    // Only a song can be played: regular files whose names the game can hold.
    std::vector<QByteArray> songs;
    for (const FolderEntry& entry : music_entries(_root)) {
        uint8_t pascal[32];
        if (entry.regular && pascal_name(entry.name, pascal))
            songs.emplace_back(reinterpret_cast<const char*>(pascal), 1 + pascal[0]);
    }
    require(!songs.empty(), QStringLiteral("Nenhuma música disponível"));
    // The draw function comes from the panels, which may be fakes, so its result is checked before
    // indexing.
    const uint32_t drawn = _panels.draw(static_cast<uint32_t>(songs.size()));
    require(drawn < songs.size(), QStringLiteral("Nenhuma música disponível"));
    return songs[drawn];
}

// Copies the Pascal name byte by byte to the scratch area and passes its address and the previous
// playing flag to the game's play routine. It then marks music as playing; any failed load or
// store throws.
void ProbeHost::playNativeSong(const QByteArray& pascal) {
    uint32_t playing = 0;
    bool stored = ppc_load8(&_state, game_globals::musicPlaying.address, &playing) == 0;
    for (qsizetype i = 0; stored && i < pascal.size(); ++i)
        stored = ppc_store8(&_state, kSongNameScratch + static_cast<uint32_t>(i),
                            static_cast<uint8_t>(pascal[i])) == 0;
    require(stored, QStringLiteral("Mixer indisponível"));
    runNativeRoutine(game_routines::playSongRoutine, kSongNameScratch, playing);
    require(ppc_store8(&_state, game_globals::musicPlaying.address, 1) == 0,
            QStringLiteral("Mixer indisponível"));
}

void ProbeHost::resumeNativePanel() {
    _nativePanelPaused = false;
    // The timing reference restarts now, and focus returns to the view so the keyboard reaches the
    // game again.
    _lastUS = _clock();
    if (_view) {
        _view->setFocus(Qt::OtherFocusReason);
        _view->update();
    }
}
