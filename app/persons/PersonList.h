#pragma once
// The statement of the persons list (a person once per employment with the
// card it holds now, once with empty employment columns without one; cards
// given back are not shown) and its quick filter "Jen aktivní k aktuálnímu
// datu".

#include "DBPlatform.h"

#include <QStringList>

QStringList personListSQL();
// Empty when off; else the employments running today (started, not ended).
QString personActiveOnlyCondition(const TDBConnectionInfo &connection, bool onlyActive, TDateTime today);
