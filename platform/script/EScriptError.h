#pragma once
// Failures of the script engine.
//
// EScriptError: the script (or a declaration registered by the host) does not
// compile; the message and the line and column where compiling stopped.
// EScriptRuntimeError: an exception that no handler of the script caught; its
// message is the exception's own text, with the class name of the script's
// exception and the position of the statement that raised it. A silent abort
// (Abort) leaves the engine as EAbort, never as this class.

#include "TGException.h"

#include <exception>

class EScriptError : public TGException {
public:
    EScriptError(const QString &message, int line, int column)
        : TGException(message), m_line(line), m_column(column)
    {
    }
    int line() const { return m_line; }
    int column() const { return m_column; }
    // "line:column".
    QString position() const { return QStringLiteral("%1:%2").arg(m_line).arg(m_column); }

private:
    int m_line, m_column;
};

class EScriptRuntimeError : public TGException {
public:
    EScriptRuntimeError(const QString &message, const QString &className, int line, int column,
                        std::exception_ptr original)
        : TGException(message), m_className(className), m_line(line), m_column(column),
          m_original(std::move(original))
    {
    }
    // The script's name of the exception's class ("Exception", "EConvertError" ...).
    const QString &exceptionClassName() const { return m_className; }
    int line() const { return m_line; }
    int column() const { return m_column; }
    QString position() const { return QStringLiteral("%1:%2").arg(m_line).arg(m_column); }
    // The exception as raised (a host routine's own exception type, or the script's).
    std::exception_ptr original() const { return m_original; }

private:
    QString m_className;
    int m_line, m_column;
    std::exception_ptr m_original;
};
