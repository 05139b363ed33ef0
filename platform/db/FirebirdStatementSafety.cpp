/*
 * Puts a check between the Firebird driver and the client library's isc_dsql_prepare. A statement
 * without the letters "mod" passes straight through; one with them goes through
 * firebirdStatementText, which answers the text to send or raises the refusal. The exported C
 * function turns that exception into a status vector, so it never crosses into the driver.
 */
#include "FirebirdStatementSafety.h"

#include "FirebirdClient.h"
#include "TDbTypes.h"

#include <QRegularExpression>

#include <atomic>
#include <cstring>

namespace {

std::atomic<TFirebirdStatementRewrite> g_rewrite{nullptr};

// Whether the bytes hold "mod" in any case: a statement without it is sent
// as it stands, byte for byte.
bool mayNameMod(const char *text, size_t length)
{
    // The bit 0x20 folds ASCII capitals to small letters. A word such as "model" matches as well,
    // which only sends it the longer way.
    for (size_t i = 0; i + 3 <= length; ++i)
        if ((text[i] | 0x20) == 'm' && (text[i + 1] | 0x20) == 'o' && (text[i + 2] | 0x20) == 'd')
            return true;
    return false;
}

} // namespace

void setFirebirdStatementRewrite(TFirebirdStatementRewrite rewrite)
{
    g_rewrite.store(rewrite);
}

QString firebirdStatementRefusal()
{
    return QStringLiteral("Dotaz nelze poslat na server: funkci MOD v něm nelze přečíst (chybí nebo přebývá závorka). "
                          "Opravte dotaz.");
}

QString firebirdStatementText(const QString &statement)
{
    if (const TFirebirdStatementRewrite rewrite = g_rewrite.load())
        return rewrite(statement);
    static const QRegularExpression mod(QStringLiteral("\\bmod\\b"), QRegularExpression::CaseInsensitiveOption);
    if (statement.contains(mod))
        throw EDatabaseError(firebirdStatementRefusal());
    return statement;
}

extern "C" __attribute__((visibility("default"))) ISC_STATUS
isc_dsql_prepare(ISC_STATUS *status, isc_tr_handle *transaction, isc_stmt_handle *statement, unsigned short length,
                 const ISC_SCHAR *text, unsigned short dialect, XSQLDA *sqlda)
{
    // A length of 0 means the text ends with a zero byte.
    const size_t size = !text ? 0 : length ? length : std::strlen(text);
    if (!text || !mayNameMod(text, size))
        return fbclient::isc_dsql_prepare(status, transaction, statement, length, text, dialect, sqlda);
    const QString original = QString::fromUtf8(text, qsizetype(size));
    QByteArray sent;
    try {
        const QString safe = firebirdStatementText(original);
        if (safe == original)
            return fbclient::isc_dsql_prepare(status, transaction, statement, length, text, dialect, sqlda);
        sent = safe.toUtf8();
    } catch (const EDatabaseError &e) {
        // The driver reads the reason with fb_interpret, as the server's own.
        thread_local QByteArray reason;
        // The status vector takes only the pointer, so the bytes have to outlive this call; they
        // last until the thread's next refusal.
        reason = e.message().toUtf8();
        status[0] = isc_arg_gds;
        status[1] = isc_random;
        status[2] = isc_arg_string;
        status[3] = ISC_STATUS(reason.constData());
        status[4] = isc_arg_end;
        return status[1];
    }
    // Length 0 makes the client library measure the text, whose rewritten size need not fit an
    // unsigned short.
    return fbclient::isc_dsql_prepare(status, transaction, statement, 0, sent.constData(), dialect, sqlda);
}
