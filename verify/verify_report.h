// How every check writes its reports: JSON objects, pretty-printed unless
// compact is asked for, written atomically into the reports folder.
#pragma once

#include <QJsonObject>
#include <QString>

#include "verify/verify_host.h"

enum class VerifyJson { kPretty, kCompact };

bool write_json_report(VerifyHost& host, const QString& name, const QJsonObject& report,
                       VerifyJson form = VerifyJson::kPretty);
