#include "FirebirdDatabase.h"

#include "TDbTypes.h"

#include "FirebirdClient.h"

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
    fbclient::isc_detach_database(status, &db);
}

// The parameters of an attachment as the given user.
static QByteArray attachmentParameters(const QString &user, const QString &password)
{
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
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
    const QByteArray dpb = attachmentParameters(user, password);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    if (fbclient::isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData()))
        throw EDatabaseError(statusText(status));
    if (fbclient::isc_drop_database(status, &db)) {
        const QString text = statusText(status);
        fbclient::isc_detach_database(status, &db);
        throw EDatabaseError(text);
    }
}
