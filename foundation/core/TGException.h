#pragma once
// The one base class of every failure of the system: an exception carrying the
// message text that is shown to the user (Czech, as the system words it).

#include <QString>
#include <QByteArray>
#include <exception>

class TGException : public std::exception {
public:
    explicit TGException(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    void setMessage(const QString &message) { m_message = message; m_utf8 = message.toUtf8(); }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Declares an exception class that adds nothing but its own type.
#define KVORIX_EXCEPTION(Name, Base)                        \
    class Name : public Base {                              \
    public:                                                 \
        using Base::Base;                                   \
    };

// Failures of the stream layer ("Chyba čtení dat: data končí dříve, než mají.", "Neplatná hodnota v uložených datech.").
KVORIX_EXCEPTION(EReadError, TGException)
// "Stream write error".
KVORIX_EXCEPTION(EWriteError, TGException)
// Errors of ordered name lists ("List index out of bounds (%d)", duplicates).
KVORIX_EXCEPTION(EListError, TGException)
// A text that does not convert to a number or a date.
KVORIX_EXCEPTION(EConvertError, TGException)
// A silent stop: a hook or a handler throws it to end the operation without a message.
KVORIX_EXCEPTION(EAbort, TGException)

// Marks an exception that stands for the user's own Storno: the work stopped
// as asked. Windows show its message as information, not as an error.
class TCancelledByUser {
public:
    virtual ~TCancelledByUser() = default;
};
inline bool cancelledByUser(const std::exception &e)
{
    return dynamic_cast<const TCancelledByUser *>(&e) != nullptr;
}

// "Chyba v metodě %s !" and "Chyba ve funkci %s !": the prefixes of framework messages.
inline QString methodErrorPrefix(const QString &method)
{
    return QStringLiteral("Chyba v metodě %1 !").arg(method);
}
inline QString functionErrorPrefix(const QString &function)
{
    return QStringLiteral("Chyba ve funkci %1 !").arg(function);
}
