/*
 * Registers two script functions that read the event code and the event data set. The setters, the
 * C++ getters and the script lambdas all go through the same two function-local statics, so a
 * script sees whatever a setter stored last, whichever unit it belongs to. Constructing the module
 * also resets both values.
 */
#include "TGEventParametersRTTIModule.h"

#include "BindingTable.h"
#include "GTranslate.h"
#include "TDataSet.h"

#include <QPointer>

using C = TScriptCall;

namespace {

QString &currentCode()
{
    static QString code;
    return code;
}

QPointer<TDataSet> &currentDataSet()
{
    static QPointer<TDataSet> dataSet;
    return dataSet;
}

} // namespace

void TGEventParametersRTTIModule::SetEventCode(const QString &code)
{
    currentCode() = code;
}

void TGEventParametersRTTIModule::SetEventDataSet(TDataSet *dataSet)
{
    currentDataSet() = dataSet;
}

QString TGEventParametersRTTIModule::eventCode()
{
    return currentCode();
}

TDataSet *TGEventParametersRTTIModule::eventDataSet()
{
    return currentDataSet().data();
}

TGEventParametersRTTIModule::TGEventParametersRTTIModule(TScriptUnit &unit)
{
    // The values belong to the process, not to this unit, so an event's values have to be set
    // after the unit is built.
    SetEventCode(QString());
    SetEventDataSet(nullptr);
    registerBindings(unit, gtr("G Event Parameters"),
                     {
                         {u"function getEventCode:string"_qs, gtr("Returns an event code."),
                          [](C &) { return TScriptValue(currentCode()); }},
                         {u"function getEventDataSet:TDataSet"_qs, gtr("Returns an event data set."),
                          [](C &c) {
                              TDataSet *dataSet = currentDataSet().data();
                              return c.borrowedObject(dataSet, dataSet);
                          }},
                     });
}
