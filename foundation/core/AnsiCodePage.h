#pragma once
// The single-byte ANSI code page of the stored data (Windows-1250, Central European).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Bytes without a character in the code page read as U+FFFD.
QString fromAnsi(QByteArrayView bytes);
// Characters the code page cannot hold are written as '?', one per character
// (a surrogate pair counts as one).
QByteArray toAnsi(QStringView text);
