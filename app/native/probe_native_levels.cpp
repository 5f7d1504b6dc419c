// The user's level copies in the running game: publishing one into the
// game's level catalog under its name, and at start-up publishing every
// valid copy the "Levels" folder kept from earlier runs.
#include <unistd.h>

#include <span>

#include "app/host/probe_host.h"
#include "app/native/folder_listing.h"
#include "app/native/pascal_name.h"
#include "app/runtime_root/whole_file.h"
#include "panels/macos_level_editor/level_document.h"
#include "session/level_catalog.h"

namespace {

constexpr const char* kPublishDomain = "Mazzle";

// The descriptions of the publishing errors, by code.
QString publish_message(int code) {
    switch (code) {
        case 1:
            return QStringLiteral("Nome de arquivo incompatível.");
        case 3:
            return QStringLiteral(
                "O catálogo atingiu o limite de 31 arquivos. Use mais labirintos num arquivo existente.");
        default:
            return QStringLiteral(
                "Não foi possível carregar a cópia. Use um nome diferente dos arquivos originais.");
    }
}

bool refuse(EditorError* error, int code) {
    if (error != nullptr) *error = {kPublishDomain, code, publish_message(code).toStdString()};
    return false;
}

}  // namespace

bool ProbeHost::publishNativeLevel(const QByteArray& data, const QString& name, uint32_t* index,
                                   EditorError* error) {
    uint8_t pascal[32];
    if (!pascal_name(name, pascal)) return refuse(error, 1);
    const int status = exploration_session_publish_level(_exploration, &_state, pascal,
                                                         reinterpret_cast<const uint8_t*>(data.constData()),
                                                         static_cast<uint64_t>(data.size()), index);
    if (status == 0) return true;
    return refuse(error, status == 3 ? 3 : 2);
}

void ProbeHost::loadNativeLevelCopies() {
    const int levels = open_folder_at(_prefsFD, "Levels");
    if (levels < 0) return;
    for (const FolderEntry& entry : list_folder(levels)) {
        if (!entry.regular || entry.raw.startsWith('.')) continue;
        // Opened without following a link, non-blocking, and only read when
        // no larger than the largest level file.
        QByteArray bytes;
        QString ignored;
        if (!read_whole_file_at(levels, entry.name, static_cast<qint64>(kLevelFileMaxLength), &bytes,
                                &ignored))
            continue;
        const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                            static_cast<size_t>(bytes.size()));
        if (!MazzleLevelDocument::initWithData(view, nullptr)) continue;
        uint32_t index = 0;
        publishNativeLevel(bytes, entry.name, &index, nullptr);
    }
    close(levels);
}
