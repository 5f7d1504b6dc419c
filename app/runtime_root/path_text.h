// Host paths as text. A path is bytes, and the program keeps it as a QString,
// which holds only what UTF-8 can say: other bytes would come back from the
// text as different bytes, naming another folder than the one given.
#pragma once

#include <QByteArray>
#include <QString>

// `bytes` as text. When the text would not give the same bytes back, an
// empty string, with *refusal set to "caminho de <source> não está em UTF-8"
// (`source` names where the path came from); *refusal is left as it is
// otherwise.
QString path_text(const QByteArray& bytes, const char* source, QString* refusal);
