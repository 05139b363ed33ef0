#pragma once
// The single-byte ANSI code page of the stored data (Windows-1250, Central European).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Every byte reads as a character; the five bytes undefined in the code page
// read as the C1 control characters of the same number.
QString fromAnsi(QByteArrayView bytes);
// Characters the code page cannot hold are written as '?', one per character
// (a surrogate pair counts as one); `unheld`, when given, grows by their number.
QByteArray toAnsi(QStringView text, qsizetype *unheld = nullptr);
