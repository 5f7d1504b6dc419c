// A file name as the classic side holds it: a 32-byte Pascal string of 1 to
// 31 Mac Roman bytes, the rest zero. Text with no lossless Mac Roman form,
// or of no bytes, or of more than 31, has none.
#pragma once

#include <QString>
#include <cstdint>

bool pascal_name(const QString& name, uint8_t (&pascal)[32]);
