#include "TSplashRTTIModule.h"

#include "TScriptUnit.h"
#include "TSplashWindow.h"

TSplashRTTIModule::TSplashRTTIModule(TScriptUnit &unit)
{
    // A script has no forms to own the window: it is placed over the active one.
    TScriptClass &s = unit.addClass<TSplashWindow>(QStringLiteral("TSplashWindow"), QStringLiteral("TForm"));
    s.addConstructor(
        u"constructor CreateSplashWindow(AOwner: TComponent; _textMessage:string; enableIterationImage:boolean = false; enableCancelButton:boolean = false)"_qs,
        [](TScriptCall &c) -> void * {
            return new TSplashWindow(nullptr, c.asString(1), c.asBoolean(2), c.asBoolean(3), false);
        });
    s.method<TSplashWindow>(u"function nextIteration(nextIterationImage:boolean=true):boolean"_qs,
                            [](TSplashWindow &w, TScriptCall &c) { return w.nextIteration(c.asBoolean(0)); });
    s.property<TSplashWindow>(
        QStringLiteral("TextMessage"), QStringLiteral("String"), [](TSplashWindow &w) { return w.textMessage(); },
        [](TSplashWindow &w, const TScriptValue &v) { w.setTextMessage(v.toString()); });
    // What the window's form class gives scripts: showing and hiding it.
    s.method<TSplashWindow>(u"procedure Show"_qs, [](TSplashWindow &w, TScriptCall &) { w.show(); });
    s.method<TSplashWindow>(u"procedure Hide"_qs, [](TSplashWindow &w, TScriptCall &) { w.hide(); });
}
