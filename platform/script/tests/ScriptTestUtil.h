#pragma once
// Runs small scripts for the tests: WriteLn collects the output lines, and the
// outcome is the output, or the error with its position.

#include "EScriptError.h"
#include "TDbTypes.h"
#include "TScriptEngine.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace scripttest {

// A unit under the global one with WriteLn writing into lines.
class OutputUnit : public TScriptUnit {
public:
    OutputUnit() : TScriptUnit(&TScriptUnit::global())
    {
        addFunction(QStringLiteral("procedure WriteLn(S: String = '')"), [this](TScriptCall &c) {
            lines << c.asString(0);
            return TScriptValue();
        });
    }
    QStringList lines;
};

// English separators and names, so that expected texts do not depend on the machine.
inline TScriptFormatSettings plainSettings()
{
    TScriptFormatSettings fs;
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = u',';
    fs.dateSeparator = u'.';
    fs.shortDateFormat = QStringLiteral("d.m.yyyy");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

// Runs the source on an engine whose unit's parent is out: the output joined
// by "|", then "runtime Class: message @line:col" or "abort" when the run
// failed; or "compile: message @line:col".
inline QString runOn(TScriptEngine &engine, OutputUnit &out, const QString &source)
{
    out.lines.clear();
    engine.setSource(source);
    if (!engine.compile())
        return QStringLiteral("compile: %1 @%2").arg(engine.errorMessage(), engine.errorPosition());
    try {
        engine.execute();
    } catch (const EScriptRuntimeError &e) {
        out.lines << QStringLiteral("runtime %1: %2 @%3").arg(e.exceptionClassName(), e.message(), e.position());
    } catch (const EAbort &) {
        out.lines << QStringLiteral("abort");
    }
    return out.lines.join(u'|');
}

// The same on a new engine with plain settings and a step limit.
inline QString run(const QString &source, const std::function<void(TScriptEngine &)> &prepare = {})
{
    OutputUnit out;
    TScriptEngine engine(&out);
    engine.formatSettings() = plainSettings();
    engine.setStepLimit(10'000'000);
    if (prepare)
        prepare(engine);
    return runOn(engine, out, source);
}

} // namespace scripttest
