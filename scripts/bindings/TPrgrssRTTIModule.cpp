/*
 * Makes two classes known to a script unit: the bar control and the progress window that holds
 * bars. A script creates a window through one of two constructors, drives it through methods that
 * forward to the C++ object, or takes a bar out of ProgressBars and works on it through Position,
 * Min and Max. These three act directly on the Qt widget, so Qt's own range rules apply.
 */
#include "TPrgrssRTTIModule.h"

#include "TProgressObject.h"
#include "TScriptUnit.h"

#include <QProgressBar>

using C = TScriptCall;
using P = TProgressObject;

TPrgrssRTTIModule::TPrgrssRTTIModule(TScriptUnit &unit)
{
    // The control a row's bar is: its position and range.
    TScriptClass &bar = unit.addClass<QProgressBar>(QStringLiteral("TProgressBar"), QStringLiteral("TWinControl"));
    // QProgressBar ignores a value outside its range: with Max at 100, setting 150 changes
    // nothing. A script therefore has to widen the range before it moves the position.
    bar.property<QProgressBar>(
        QStringLiteral("Position"), QStringLiteral("Integer"), [](QProgressBar &b) { return b.value(); },
        [](QProgressBar &b, const TScriptValue &v) { b.setValue(int(v.toInt64())); });
    // A Min above the current Max raises Max to the same value, and a position left outside the
    // new range resets the bar.
    bar.property<QProgressBar>(
        QStringLiteral("Min"), QStringLiteral("Integer"), [](QProgressBar &b) { return b.minimum(); },
        [](QProgressBar &b, const TScriptValue &v) { b.setMinimum(int(v.toInt64())); });
    // A Max below the current Min pulls Min down with it. Min and Max both at 0 turn the bar into
    // a busy indicator.
    bar.property<QProgressBar>(
        QStringLiteral("Max"), QStringLiteral("Integer"), [](QProgressBar &b) { return b.maximum(); },
        [](QProgressBar &b, const TScriptValue &v) { b.setMaximum(int(v.toInt64())); });

    TScriptClass &p = unit.addClass<TProgressObject>(QStringLiteral("TProgressObject"), QStringLiteral("TObject"));
    // The number of bars is fixed to 1 here, so the script's arguments 1 and 2 become the third
    // and fourth C++ arguments.
    p.addConstructor(
        u"constructor CreateProgressBar(FormCaption: String; StornoVisible: Boolean; DisableAllOtherForms: Boolean)"_qs,
        [](C &c) -> void * { return new P(c.asString(0), 1, c.asBoolean(1), c.asBoolean(2)); });
    // With the number of bars given by the script, the two flags move to positions 2 and 3.
    p.addConstructor(
        u"constructor CreateProgressBars(FormCaption: String; NumberOfBars: Integer; StornoVisible: Boolean; DisableAllOtherForms: Boolean)"_qs,
        [](C &c) -> void * { return new P(c.asString(0), c.asInteger(1), c.asBoolean(2), c.asBoolean(3)); });
    // The Boolean goes back to the script unchanged and nothing here reacts to it, so a script
    // that cares must test it after each call.
    p.method<P>(u"function SetBarPosition(APosition: LongInt): Boolean"_qs,
                [](P &x, C &c) { return x.SetBarPosition(c.asInteger(0)); });
    p.method<P>(u"function SetOneBarPosition(IndexOfBar: Integer; APosition: LongInt): Boolean"_qs,
                [](P &x, C &c) { return x.SetOneBarPosition(c.asInteger(0), c.asInteger(1)); });
    p.method<P>(u"function Step(NumberOfSteps: LongInt): Boolean"_qs,
                [](P &x, C &c) { return x.Step(c.asInteger(0)); });
    p.method<P>(u"function StepOneBar(IndexOfBar: Integer; NumberOfSteps: LongInt): Boolean"_qs,
                [](P &x, C &c) { return x.StepOneBar(c.asInteger(0), c.asInteger(1)); });
    p.method<P>(u"procedure SetDetailLabelCaption(ACaption: String)"_qs,
                [](P &x, C &c) { x.SetDetailLabelCaption(c.asString(0)); });
    p.method<P>(u"procedure SetOneDetailLabelCaption(IndexOfLabel: Integer; ACaption: String)"_qs,
                [](P &x, C &c) { x.SetOneDetailLabelCaption(c.asInteger(0), c.asString(1)); });
    p.method<P>(u"procedure SetProgressFormCaption(ACaption: String)"_qs,
                [](P &x, C &c) { x.SetProgressFormCaption(c.asString(0)); });
    p.method<P>(u"procedure Show"_qs, [](P &x, C &) { x.Show(); });
    p.method<P>(u"procedure Hide"_qs, [](P &x, C &) { x.Hide(); });
    p.method<P>(u"procedure SetMaxValue(MaxValue: LongInt)"_qs, [](P &x, C &c) { x.SetMaxValue(c.asInteger(0)); });
    p.method<P>(u"procedure SetOneMaxValue(IndexOfBar: Integer; MaxValue: LongInt)"_qs,
                [](P &x, C &c) { x.SetOneMaxValue(c.asInteger(0), c.asInteger(1)); });
    p.addIndexedProperty(QStringLiteral("ProgressBars"), QStringLiteral("Integer"), QStringLiteral("TProgressBar"),
                         [](void *self, C &c) {
                             // The constructors above hand out their object as void *, so the cast
                             // back must name exactly the type they created.
                             QProgressBar *b = static_cast<P *>(self)->ProgressBars(c.asInteger(0));
                             // The script gets the window's bar itself, not a copy, so setting its
                             // Position moves the bar on the screen.
                             return c.borrowedObject(b, b);
                         });
}
