#pragma once
// "G Event Parameters"": getEventCode and getEventDataSet, and the two
// process-wide values behind them, set by the script event manager around the
// scripts of an event. The data set is watched: once it is gone,
// getEventDataSet gives nil.

#include <QString>

class TDataSet;
class TScriptUnit;

class TGEventParametersRTTIModule {
public:
    explicit TGEventParametersRTTIModule(TScriptUnit &unit);

    static void SetEventCode(const QString &code);
    static void SetEventDataSet(TDataSet *dataSet);
    static QString eventCode();
    static TDataSet *eventDataSet();
};
