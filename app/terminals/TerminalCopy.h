#pragma once
// A copy of a terminal with its permitted operations, default operation times,
// the groups still valid today and their detailed access times, in one
// transaction: a failing step leaves no copy behind. The copy is named "#" and
// the code; when that is taken or too long, the first free name of "#", "#2",
// "#3", ... before the code, cut to the column's width. Person permissions and
// relay closures are not copied.

#include "TLoggedSQL.h"

#include <QDate>

KVORIX_EXCEPTION(ETerminalCopyError, TGException)

// The width of Terminal.Kod.
constexpr int kTerminalCodeWidth = 10;

QString freeTerminalCopyCode(const TLoggedSQL &sql, const QString &code, int width = kTerminalCodeWidth);
// Answers the new terminal's code.
QString copyTerminalWithLists(TLoggedSQL &sql, const QString &code, const QDate &today,
                              int width = kTerminalCodeWidth);
