/*
 * Does the work on whole Firebird databases through the client library's C functions, outside Qt's
 * driver. Each operation makes its own short attachment and ends it before returning; creating a
 * database attaches to it as well. The attaching functions build their parameter block with
 * attachmentParameters and append their own options to it. A nonzero result of a checked call
 * becomes an EDatabaseError with the text statusText reads from the status array, which must
 * happen before another call overwrites that array.
 */
#include "FirebirdDatabase.h"

#include "TDbTypes.h"

#include "FirebirdClient.h"

#include <QScopeGuard>

#include <cstdlib>

// The values stand inside the statement's text, so a quote in them is doubled: a'b becomes 'a''b'.
// Otherwise it would end the literal early.
static QString quotedLiteral(const QString &s)
{
    QString q = s;
    q.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

static QString statusText(const ISC_STATUS *status)
{
    QString text;
    char buffer[512];
    const ISC_STATUS *p = status;
    // Each call writes one message of the status vector and moves p to the next; zero means there
    // are no more. Only p moves, so the caller's array can be read again.
    while (fbclient::fb_interpret(buffer, sizeof buffer, &p)) {
        if (!text.isEmpty())
            text += QLatin1String("\r\n");
        text += QString::fromUtf8(buffer);
    }
    return text;
}

void createFirebirdDatabase(const QString &databaseName, const QString &user, const QString &password)
{
    const QByteArray sql = (QStringLiteral("CREATE DATABASE ") + quotedLiteral(databaseName)
                            + QStringLiteral(" USER ") + quotedLiteral(user) + QStringLiteral(" PASSWORD ")
                            + quotedLiteral(password)
                            + QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8"))
                               .toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (fbclient::isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr))
        throw EDatabaseError(statusText(status));
    // The statement that creates the database also leaves it attached through db.
    fbclient::isc_detach_database(status, &db);
}

// The parameters of an attachment as the given user.
static QByteArray attachmentParameters(const QString &user, const QString &password)
{
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    // A length takes a single byte in this block, so 255 is the limit, counted in UTF-8 bytes: 128
    // letters "č" make 256 and are refused. With both texts at the limit the block has 515 bytes,
    // which leaves room in the short passed to the attach call.
    if (userBytes.size() > 255 || passwordBytes.size() > 255)
        throw EDatabaseError(QStringLiteral("Jméno uživatele nebo heslo databáze je příliš dlouhé."));
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    dpb.append(char(isc_dpb_user_name)).append(char(userBytes.size())).append(userBytes);
    dpb.append(char(isc_dpb_password)).append(char(passwordBytes.size())).append(passwordBytes);
    return dpb;
}

void setFirebirdForcedWrites(const QString &databaseName, const QString &user, const QString &password, bool on)
{
    const QByteArray name = databaseName.toUtf8();
    QByteArray dpb = attachmentParameters(user, password);
    // An option is its tag, the length of its value and the value. The attachment itself applies
    // the setting, so no statement follows.
    dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(on ? 1 : 0));
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    if (fbclient::isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData()))
        throw EDatabaseError(statusText(status));
    fbclient::isc_detach_database(status, &db);
}

void dropFirebirdDatabase(const QString &databaseName, const QString &user, const QString &password)
{
    const QByteArray name = databaseName.toUtf8();
    QByteArray dpb = attachmentParameters(user, password);
    // A database dropped may be a foreign one refused for its triggers: one
    // that refuses every attachment would keep it, one that never ends would
    // hold the program.
    dpb.append(char(isc_dpb_no_db_triggers)).append(char(1)).append(char(1));
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    if (fbclient::isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData()))
        throw EDatabaseError(statusText(status));
    if (fbclient::isc_drop_database(status, &db)) {
        // A failed drop leaves the attachment open. The text is taken first, because the detach
        // writes into the same status array.
        const QString text = statusText(status);
        fbclient::isc_detach_database(status, &db);
        throw EDatabaseError(text);
    }
}

int firebirdDatabaseTriggerCount(const QString &databaseName, const QString &user, const QString &password)
{
    const QByteArray name = databaseName.toUtf8();
    QByteArray dpb = attachmentParameters(user, password);
    // The triggers looked for must not run at this very attachment.
    dpb.append(char(isc_dpb_no_db_triggers)).append(char(1)).append(char(1));
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    if (fbclient::isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData()))
        throw EDatabaseError(statusText(status));
    // Guards run in reverse order, so the rollback declared later comes before this detach, also
    // when an exception leaves the function; Firebird refuses to detach while a transaction is
    // open.
    const auto detach = qScopeGuard([&db] {
        ISC_STATUS_ARRAY ignored;
        fbclient::isc_detach_database(ignored, &db);
    });
    // The members and their order follow the transaction block that isc_start_multiple reads
    // through an untyped pointer.
    struct {
        isc_db_handle *database;
        int parametersLength;
        const char *parameters;
    } element{&db, 0, nullptr};
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    element.parametersLength = int(sizeof tpb);
    element.parameters = tpb;
    isc_tr_handle tr = 0;
    if (fbclient::isc_start_multiple(status, &tr, 1, &element))
        throw EDatabaseError(statusText(status));
    const auto rollback = qScopeGuard([&tr] {
        ISC_STATUS_ARRAY ignored;
        fbclient::isc_rollback_transaction(ignored, &tr);
    });
    // Types 8192-8196 (connection, transaction) and from 16384 (structure).
    static const char sql[] = "select count(*) from rdb$triggers where rdb$trigger_type >= 8192 "
                              "and coalesce(rdb$system_flag, 0) = 0";
    // XSQLDA_LENGTH(1) gives the bytes for a descriptor with one column; the alignment lets the
    // raw bytes be used as an XSQLDA.
    alignas(XSQLDA) char area[XSQLDA_LENGTH(1)] = {};
    auto *out = reinterpret_cast<XSQLDA *>(area);
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    out->sqld = 1;
    ISC_LONG count = 0;
    short indicator = 0;
    // The added 1 marks the value as one that may be null, which makes the client fill the
    // indicator. The count is asked for as a 32-bit integer to match the variable.
    out->sqlvar[0].sqltype = SQL_LONG + 1;
    out->sqlvar[0].sqllen = sizeof count;
    out->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR *>(&count);
    out->sqlvar[0].sqlind = &indicator;
    if (fbclient::isc_dsql_exec_immed2(status, &db, &tr, 0, sql, SQL_DIALECT_V6, nullptr, out))
        throw EDatabaseError(statusText(status));
    return indicator < 0 ? 0 : int(count);
}
