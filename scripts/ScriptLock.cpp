#include "ScriptLock.h"

#include "AnsiCodePage.h"
#include "GStrUtil.h"
#include "TGCcfStream.h"
#include "TGException.h"

#include <sodium.h>

namespace {

// The one masking constant of the program, for writing and reading alike.
constexpr char kMask = char(0xA7);

QByteArray masked(QByteArray bytes)
{
    for (char &b : bytes)
        b ^= kMask;
    return bytes;
}

const QByteArray kHashPrefix = QByteArrayLiteral("$argon2");

void ensureSodium()
{
    static const int ready = sodium_init();
    if (ready < 0)
        throw TGException(QStringLiteral("Knihovnu pro hesla nelze inicializovat!"));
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

QByteArray hashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw TGException(QStringLiteral("Heslo nelze uložit: nedostatek paměti!"));
    return QByteArray(hash);
}

bool isPasswordHash(const QByteArray &stored)
{
    return stored.startsWith(kHashPrefix);
}

bool binaryPasswordMatches(const QByteArray &stored, const QString &typed)
{
    if (isPasswordHash(stored)) {
        ensureSodium();
        const QByteArray hash = stored + '\0';
        const QByteArray utf8 = typed.toUtf8();
        return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
    }
    return czechEqualIgnoringCase(UnscrambleStr(stored), typed);
}

bool textPasswordMatches(const QString &stored, const QString &typed)
{
    return czechEqualIgnoringCase(fromAnsi(UnscrambleAnsiStr(toAnsi(stored))), typed);
}

} // namespace ScriptLock
