/*
 * Turns the report object into indented or compact JSON and hands the bytes to the host's
 * writeReport, returning its result.
 */
#include "verify/verify_report.h"

#include <QJsonDocument>

bool write_json_report(VerifyHost& host, const QString& name, const QJsonObject& report, VerifyJson form) {
    const QJsonDocument document(report);
    return host.writeReport(name, document.toJson(form == VerifyJson::kPretty ? QJsonDocument::Indented
                                                                              : QJsonDocument::Compact));
}
