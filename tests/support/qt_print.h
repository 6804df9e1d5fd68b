#pragma once
// Readable QStrings in test failures (gtest finds PrintTo by the argument's namespace: global).
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
