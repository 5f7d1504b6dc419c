/*
 * Converts path bytes to text, refusing bytes (such as a lone 0xE9) that do not round-trip through
 * UTF-8.
 */
#include "app/runtime_root/path_text.h"

QString path_text(const QByteArray& bytes, const char* source, QString* refusal) {
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes) return text;
    *refusal = QStringLiteral("caminho de %1 não está em UTF-8").arg(QLatin1String(source));
    return QString();
}
