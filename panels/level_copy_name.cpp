/*
 * Copy names are measured in Mac Roman bytes, as the file names they become. copy_name_for_source
 * proposes a name and copy_name_from_field cleans a typed one; copy_name_refused and
 * copy_name_is_built_in then decide whether it may be used.
 */
#include "panels/level_copy_name.h"

#include <QByteArray>
#include <QChar>
#include <vector>

#include "panels/level_editor.h"
#include "platform/mac_roman.h"

std::optional<size_t> mac_roman_length(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Composition never lengthens text and each Mac Roman byte comes from at
    // least one UTF-8 byte, so the UTF-8 length is room enough.
    std::vector<uint8_t> out(static_cast<size_t>(utf8.size()) + 1);
    size_t length = 0;
    if (mac_roman_from_utf8(utf8.constData(), static_cast<size_t>(utf8.size()), out.data(), out.size(),
                            &length) != kMacRomanOk) {
        return std::nullopt;
    }
    return length;
}

QString copy_name_for_source(const LevelSource& source) {
    // A source with a URL keeps its name unchanged and gains no suffix.
    if (source.url) return source.name;
    QString name = source.name;
    // A 30-byte name is cut to 26, and " Edit" adds 5, giving exactly the 31-byte maximum. A name
    // Mac Roman cannot hold reads as 0 here and is never cut.
    while (mac_roman_length(name).value_or(0) > kCopyNameStemBytes) {
        // Drop one whole code point, never half a surrogate pair.
        const qsizetype drop = name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1;
        name.chop(drop);
    }
    return name + QStringLiteral(" Edit");
}

QString copy_name_from_field(const QString& text) {
    return text.normalized(QString::NormalizationForm_C).trimmed();
}

bool copy_name_refused(const QString& name) {
    const std::optional<size_t> bytes = mac_roman_length(name);
    if (!bytes || *bytes < 1 || *bytes > kCopyNameMaxBytes) return true;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':'))) return true;
    if (name.startsWith(QLatin1Char('.'))) return true;
    // toUcs4 joins surrogate pairs, so each category tested is that of a whole code point.
    for (const char32_t point : name.toUcs4()) {
        const QChar::Category category = QChar::category(point);
        if (category == QChar::Other_Control || category == QChar::Other_Format) return true;
    }
    return false;
}

bool copy_name_is_built_in(const QString& name, const QList<LevelSource>& sources) {
    for (const LevelSource& source : sources) {
        if (!source.url && name.compare(source.name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}
