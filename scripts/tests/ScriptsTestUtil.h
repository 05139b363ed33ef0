#pragma once
// What the script tests share: answers to the message boxes, scripts run with
// WriteLn collecting their output, and modal windows answered by a timer.

#include "EScriptError.h"
#include "GMessags.h"
#include "ScriptBindings.h"
#include "TDbTypes.h"
#include "TScriptEngine.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace scriptstest {

// Answers message boxes in turn (then with the default button) and keeps
// what they said.
class MessageAnswers {
public:
    explicit MessageAnswers(std::deque<TMsgButton> answers = {}) : m_answers(std::move(answers))
    {
        m_previous = setMessageHandler([this](const TMessageRequest &r) -> std::optional<TMsgButton> {
            texts << r.text;
            kinds.push_back(r.kind);
            if (m_answers.empty())
                return r.defaultButton;
            const TMsgButton b = m_answers.front();
            m_answers.pop_front();
            return b;
        });
    }
    ~MessageAnswers() { setMessageHandler(m_previous); }
    QStringList texts;
    std::vector<TMsgKind> kinds;

private:
    std::deque<TMsgButton> m_answers;
    TMessageHandler m_previous;
};

// A unit under the global one (with the program's bindings) where WriteLn
// collects lines.
class OutputUnit : public TScriptUnit {
public:
    OutputUnit() : TScriptUnit(&TScriptUnit::global())
    {
        registerScriptBindings();
        addFunction(QStringLiteral("procedure WriteLn(S: String = '')"), [this](TScriptCall &c) {
            lines << c.asString(0);
            return TScriptValue();
        });
    }
    QStringList lines;
};

// The output joined by "|", then "error: message" or "abort" when the run failed.
inline QString run(const QString &source, const std::function<void(TScriptEngine &)> &prepare = {})
{
    OutputUnit out;
    TScriptEngine engine(&out);
    engine.setStepLimit(10'000'000);
    TScriptFormatSettings &fs = engine.formatSettings();
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = u',';
    fs.dateSeparator = u'.';
    fs.shortDateFormat = QStringLiteral("d.m.yyyy");
    if (prepare)
        prepare(engine);
    engine.setSource(source);
    if (!engine.compile())
        return QStringLiteral("compile: %1 @%2").arg(engine.errorMessage(), engine.errorPosition());
    try {
        engine.execute();
    } catch (const EScriptRuntimeError &e) {
        out.lines << QStringLiteral("error: %1").arg(e.message());
    } catch (const EAbort &) {
        out.lines << QStringLiteral("abort");
    }
    return out.lines.join(u'|');
}

// Runs the action on the active modal widget once it is there; gives up after
// five seconds.
inline void whenModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, action, tries] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (modal)
            action(modal);
    });
    timer->start();
}

} // namespace scriptstest
