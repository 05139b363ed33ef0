/*
 * Makes and checks stored passwords in three forms: a single Argon2 hash, hashes joined by a line
 * break, and old scrambled text. verify tells them apart by the prefix and the line break, and a
 * fit with either of the last two gives RightOldForm. Making or verifying a hash first initialises
 * libsodium.
 */
#include "PasswordHash.h"

#include "AnsiCodePage.h"
#include "GStrUtil.h"
#include "SodiumLibrary.h"

#include <atomic>
#include <mutex>

namespace PasswordHash {

namespace {

std::atomic<bool> g_minimalCost{false};

// Threads wait in call_once for the first sodium_init, which gives a negative value on failure.
// The outcome is kept: after a failure every later call raises again without another try.
void initialise()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium::sodium_init() >= 0; });
    if (!ready)
        throw EPasswordHashError(QStringLiteral("Knihovnu pro ověřování hesel nelze inicializovat!"));
}

const QByteArray kHashPrefix = QByteArrayLiteral("$argon2");

// Compares without stopping at the first difference.
bool sameText(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    // sodium_memcmp takes one length for both texts, so sizes must be equal first.
    return x.size() == y.size() && sodium::sodium_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

bool fitsHash(const QByteArray &stored, const QString &typed)
{
    initialise();
    // The library reads a C string and takes salt and cost from it.
    const QByteArray hashText = stored + '\0';
    const QByteArray plain = typed.toUtf8();
    return sodium::crypto_pwhash_str_verify(hashText.constData(), plain.constData(), quint64(plain.size())) == 0;
}

} // namespace

QByteArray hash(const QString &password)
{
    if (password.isEmpty())
        return {};
    initialise();
    const QByteArray plain = password.toUtf8();
    const bool minimal = g_minimalCost.load();
    // The buffer has room for the closing zero, up to which QByteArray copies.
    char out[crypto_pwhash_STRBYTES];
    if (sodium::crypto_pwhash_str(out, plain.constData(), quint64(plain.size()),
                                  minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                  minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw EPasswordHashError(QStringLiteral("Heslo nelze zabezpečit, nedostatek paměti!"));
    QByteArray result(out);
    sodium::sodium_memzero(out, sizeof out);
    return result;
}

bool isHash(const QByteArray &stored)
{
    return stored.startsWith(kHashPrefix) && !stored.contains('\n');
}

bool isScrambled(const QByteArray &stored)
{
    return !stored.isEmpty() && !stored.startsWith(kHashPrefix);
}

QByteArray hashOldForm(const QByteArray &stored)
{
    // The value does not tell which old form it has, so both readings are hashed. Equal readings
    // give one hash without a line break, which isHash then accepts.
    const QString current = UnscrambleStr(stored), older = fromAnsi(UnscrambleAnsiStr(stored));
    QByteArray result = hash(current);
    if (older != current)
        result += '\n' + hash(older);
    return result;
}

TPasswordCheck verify(const QByteArray &stored, const QString &typed)
{
    if (stored.isEmpty())
        return typed.isEmpty() ? TPasswordCheck::Right : TPasswordCheck::Wrong;
    if (isHash(stored))
        return fitsHash(stored, typed) ? TPasswordCheck::Right : TPasswordCheck::Wrong;
    // isHash has already taken single hashes, so a line break is present here. One fitting hash is
    // enough.
    if (stored.startsWith(kHashPrefix)) {
        for (const QByteArray &one : stored.split('\n'))
            if (fitsHash(one, typed))
                return TPasswordCheck::RightOldForm;
        return TPasswordCheck::Wrong;
    }
    if (sameText(UnscrambleStr(stored), typed) || sameText(fromAnsi(UnscrambleAnsiStr(stored)), typed))
        return TPasswordCheck::RightOldForm;
    return TPasswordCheck::Wrong;
}

void useMinimalCostForTests()
{
    g_minimalCost = true;
}

} // namespace PasswordHash
