// Creation of a renderer from the geometry asset: a JSON object whose
// "tile_masks" is base64 of exactly 80 masks of 28 x 28 bytes, with optional
// arrays of help page texts and titles.
#include <fcntl.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "hd/mazzle_hd_renderer.h"
#include "platform/host_files.h"

namespace {

// A help array as the painters read it: a key that is not an array counts as
// missing (no texts); an element that is not a string is an empty text, so
// the other pages keep their positions.
QStringList text_array(const QJsonObject& object, const char* key) {
    QStringList texts;
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray()) return texts;
    for (const QJsonValue& element : value.toArray())
        texts.append(element.isString() ? element.toString() : QString());
    return texts;
}

void set_reason(QString* reason, const QString& text) {
    if (reason) *reason = text;
}

}  // namespace

MazzleHDRenderer::~MazzleHDRenderer() = default;

std::unique_ptr<MazzleHDRenderer> MazzleHDRenderer::withGeometry(const QByteArray& json, QString* reason) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (document.isNull()) {
        set_reason(reason, QStringLiteral("geometry asset is not JSON: %1 at byte %2")
                               .arg(error.errorString())
                               .arg(error.offset));
        return nullptr;
    }
    if (!document.isObject()) {
        set_reason(reason, QStringLiteral("geometry asset is not a JSON object"));
        return nullptr;
    }
    const QJsonObject object = document.object();
    const QJsonValue masks = object.value(QLatin1String("tile_masks"));
    if (!masks.isString()) {
        set_reason(reason, QStringLiteral("geometry asset has no tile_masks text"));
        return nullptr;
    }
    // Strict standard base64: a line break or any other stray character
    // makes the whole text undecodable, and so does missing padding, which
    // Qt's decoder would otherwise accept.
    const QByteArray text = masks.toString().toLatin1();
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.size() % 4 != 0) {
        set_reason(reason, QStringLiteral("geometry asset's tile_masks is not valid base64"));
        return nullptr;
    }
    if (decoded.decoded.size() != kTileMaskBytes) {
        set_reason(reason, QStringLiteral("geometry asset's tile_masks holds %1 bytes, not %2")
                               .arg(decoded.decoded.size())
                               .arg(kTileMaskBytes));
        return nullptr;
    }
    std::unique_ptr<MazzleHDRenderer> renderer(new MazzleHDRenderer());
    renderer->tileMasks_ = decoded.decoded;
    renderer->helpPages_ = text_array(object, "help_pages");
    renderer->helpTitles_ = text_array(object, "help_titles");
    renderer->enabled_ = true;
    return renderer;
}

std::unique_ptr<MazzleHDRenderer> MazzleHDRenderer::withGeometryFile(int folderFd, const char* name,
                                                                     QString* reason) {
    int fd = -1;
    struct stat status {};
    const int opened = host_open_file_at(folderFd, name, O_RDONLY, nullptr, &fd, &status);
    if (opened != kHostOpened) {
        set_reason(reason, QStringLiteral("%1: %2").arg(QString::fromUtf8(name),
                                                        opened == kHostMissing ? QStringLiteral("missing")
                                                        : opened == kHostWrongKind
                                                            ? QStringLiteral("not a regular file")
                                                            : QStringLiteral("cannot be opened")));
        return nullptr;
    }
    // Checked before reading: the asset is read whole, and a few megabytes is
    // far above any real one.
    if (status.st_size > kMaxGeometryFileBytes) {
        host_close(fd);
        set_reason(reason, QStringLiteral("%1: %2 bytes, above the limit of %3")
                               .arg(QString::fromUtf8(name))
                               .arg(static_cast<qint64>(status.st_size))
                               .arg(kMaxGeometryFileBytes));
        return nullptr;
    }
    QByteArray bytes(static_cast<qsizetype>(status.st_size), Qt::Uninitialized);
    const bool read =
        host_read_exact(fd, reinterpret_cast<uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size()));
    host_close(fd);
    if (!read) {
        set_reason(reason, QStringLiteral("%1: read failed").arg(QString::fromUtf8(name)));
        return nullptr;
    }
    QString why;
    std::unique_ptr<MazzleHDRenderer> renderer = withGeometry(bytes, &why);
    if (!renderer) set_reason(reason, QStringLiteral("%1: %2").arg(QString::fromUtf8(name), why));
    return renderer;
}
