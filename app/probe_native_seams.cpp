// Where the host meets the native panels' glue. The glue (preferences sheet,
// level editor, the game's save routine run from the host, the user's level
// copies) is built apart; until it is, these members do the least that keeps
// the host honest: a panel that cannot open fails with its own message, the
// copies and the save are skipped. nativePreferencesAddress is complete.
#include "app/probe_host.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "guest/game/preferences_record.h"

uint32_t ProbeHost::nativePreferencesAddress() {
    uint32_t handle = 0;
    uint32_t record = 0;
    const bool found = ppc_load32(&_state, game_globals::preferencesHandle.address, &handle) == 0 &&
                       ppc_load32(&_state, handle, &record) == 0 && record >= _state.base &&
                       _state.size >= kPreferencesRecordSize &&
                       record - _state.base <= _state.size - kPreferencesRecordSize;
    require(found, QStringLiteral("Preferências indisponíveis"));
    return record;
}

void ProbeHost::openNativePreferences() {
    throw MazzleProbe(QStringLiteral("Não foi possível abrir as preferências"));
}

void ProbeHost::openNativeEditor() {
    throw MazzleProbe(QStringLiteral("Não foi possível abrir o catálogo do editor (%1 arquivos)").arg(0));
}

void ProbeHost::loadNativeLevelCopies() {}

void ProbeHost::savePreferences() {}
