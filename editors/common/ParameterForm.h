#pragma once
// What the controls of a parameter dialog hold, without the controls: texts of
// edit fields, states of check boxes and radio pairs, and item indexes of
// lists, each under its parameter key. A family's form reads a parameter list
// into these values and writes them back by its own rules; the dialog only
// copies them to and from its widgets (FormBinder).

#include "ContainerValueText.h" // parseInteger
#include "TDateTime.h"
#include "TGException.h"

#include <QHash>
#include <QString>

namespace kvorix::editors {

// A value that cannot be written: the message for the user and the key of the
// control that holds it.
class ParameterFieldError : public TGException {
public:
    ParameterFieldError(QString key, const QString &message) : TGException(message), m_key(std::move(key)) {}
    const QString &key() const { return m_key; }

private:
    QString m_key;
};

class ParameterForm {
public:
    QString text(const QString &key) const { return m_texts.value(key); }
    void setText(const QString &key, const QString &value) { m_texts[key] = value; }
    bool flag(const QString &key) const { return m_flags.value(key); }
    void setFlag(const QString &key, bool value) { m_flags[key] = value; }
    int index(const QString &key) const { return m_indexes.value(key, -1); }
    void setIndex(const QString &key, int value) { m_indexes[key] = value; }

    bool hasText(const QString &key) const { return m_texts.contains(key); }
    bool hasFlag(const QString &key) const { return m_flags.contains(key); }
    bool hasIndex(const QString &key) const { return m_indexes.contains(key); }

private:
    QHash<QString, QString> m_texts;
    QHash<QString, bool> m_flags;
    QHash<QString, int> m_indexes;
};

// The integer, or the fallback when the text is none.
int integerOr(const QString &text, int fallback);

// The message of a failed conversion: the dialog's sentence, a carriage
// return, the cause.
QString withCause(const QString &sentence, const std::exception &cause);

// The trimmed text as an integer from min to max; a text that is no integer,
// or one out of that range, raises ParameterFieldError for the key with the
// sentence and the cause (the drivers' range text).
int checkedInteger(const QString &key, const QString &text, int min, int max, const QString &sentence);

// The one form in which the editors write times of day, whatever the
// machine's regional settings: "hh:nn", as the drivers read them.
QString fixedTimeText(TDateTime value);

} // namespace kvorix::editors
