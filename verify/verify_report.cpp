#include "verify/verify_report.h"

#include <QJsonDocument>

bool write_json_report(VerifyHost& host, const QString& name, const QJsonObject& report, VerifyJson form) {
    const QJsonDocument document(report);
    return host.writeReport(name, document.toJson(form == VerifyJson::kPretty ? QJsonDocument::Indented
                                                                              : QJsonDocument::Compact));
}

QString verify_test_key_text(uint8_t keyCode) {
    switch (keyCode) {
        case 36:
            return QStringLiteral("\r");
        case 53:
            return QString(QChar(0x1B));
        default:
            return {};
    }
}
