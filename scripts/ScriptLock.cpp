/*
 * Turns a script's source into its masked form and back, and compares a typed password with the
 * stored one. The text is first written as a stream value and then masked, so reading unmasks
 * before it parses.
 */
#include "ScriptLock.h"

#include "AnsiCodePage.h"
#include "GStrUtil.h"
#include "PasswordHash.h"
#include "TGCcfStream.h"

namespace {

// The one masking constant of the program, for writing and reading alike.
constexpr char kMask = char(0xA7);

// XOR undoes itself, so one function serves both ways; another constant would make stored sources
// unreadable.
QByteArray masked(QByteArray bytes)
{
    for (char &b : bytes)
        b ^= kMask;
    return bytes;
}

} // namespace

namespace ScriptLock {

QByteArray maskSource(const QString &source)
{
    TGCcfWriter writer;
    writer.writeText(source);
    return masked(writer.takeBytes());
}

QString unmaskSource(const QByteArray &bytes)
{
    const QByteArray plain = masked(bytes);
    TGCcfReader reader(plain.constData(), plain.size());
    return reader.readText();
}

bool binaryPasswordMatches(const QByteArray &stored, const QString &typed)
{
    // The stored bytes themselves tell which comparison applies.
    if (PasswordHash::isHash(stored))
        return PasswordHash::verify(stored, typed) == TPasswordCheck::Right;
    return czechEqualIgnoringCase(UnscrambleStr(stored), typed);
}

bool textPasswordMatches(const QString &stored, const QString &typed)
{
    return czechEqualIgnoringCase(fromAnsi(UnscrambleAnsiStr(toAnsi(stored))), typed);
}

} // namespace ScriptLock
