#pragma once
// The lines of the three files the Ombrel terminal system reads: operations,
// default operation times and balances. Fields are separated by ",", lines by
// CR LF, so a field never carries either: a "," or a line break in a name or a
// key becomes a space.

#include "TDateTime.h"

#include <QString>

namespace kvorix::driver::ombrel {

// The text with every ",", CR LF, CR and LF replaced by one space.
QString exchangeField(const QString &text);

// operationID,operationName
QString operationLine(const QString &operationID, const QString &operationName);

// hh:nn of the time of day of timeFrom, then ",operationID".
QString defaultTimeLine(TDateTime timeFrom, const QString &operationID);

// A balance in days as hours and minutes: "-" below zero, the whole hours
// (days × 24 included) without leading zeros, ":" and two-digit minutes.
// 1.5 is 36:00, -0.25 is -6:00, 0.1 is 2:24.
QString balanceText(double saldo);

// keyID,lastName_firstName,0:00,balance,0,0:00
QString saldoLine(const QString &keyID, const QString &lastName, const QString &firstName, double saldo);

} // namespace kvorix::driver::ombrel
