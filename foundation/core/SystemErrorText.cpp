/*
 * Turns system error codes into texts for the user: a fixed Czech sentence for the codes listed,
 * the C library's own message for the rest. A QFileDevice goes the other way round, from its text
 * back to a code and then through the same table, so both routes give the same sentence for the
 * same error.
 */
#include "SystemErrorText.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>

QString getSystemErrorMessage(int code)
{
    char buffer[256];
    // The returned pointer is used, not the buffer: this form of strerror_r may answer a constant
    // text and leave the buffer untouched.
    return QString::fromLocal8Bit(strerror_r(code, buffer, sizeof buffer));
}

QString systemErrorInWords(int code)
{
    switch (code) {
    case ENOSPC: return QStringLiteral("Na disku není dost volného místa.");
    case EDQUOT: return QStringLiteral("Byla překročena disková kvóta uživatele.");
    case EFBIG: return QStringLiteral("Soubor překročil největší povolenou velikost.");
    case ENOENT: return QStringLiteral("Soubor nebo adresář neexistuje.");
    case EACCES:
    // Both codes share one sentence, so the words alone do not tell which of them occurred.
    case EPERM: return QStringLiteral("Přístup odepřen.");
    case EROFS: return QStringLiteral("Disk je určen jen pro čtení.");
    case EIO: return QStringLiteral("Chyba vstupu/výstupu zařízení.");
    // Also what open gives for a link at the end of the path under O_NOFOLLOW, as in
    // openPrivateAppend.
    case ELOOP: return QStringLiteral("V cestě je symbolický odkaz.");
    case ENOTDIR: return QStringLiteral("Část cesty není adresářem.");
    case EISDIR: return QStringLiteral("Na místě souboru je adresář.");
    case ENOTEMPTY: return QStringLiteral("Adresář není prázdný.");
    case EEXIST: return QStringLiteral("Soubor již existuje.");
    case EBUSY: return QStringLiteral("Zařízení nebo soubor používá jiný program.");
    case ENODEV:
    case ENXIO: return QStringLiteral("Zařízení neexistuje nebo není připojeno.");
    case ECONNREFUSED: return QStringLiteral("Spojení bylo odmítnuto.");
    case ECONNRESET: return QStringLiteral("Spojení bylo přerušeno protější stranou.");
    case EPIPE: return QStringLiteral("Spojení bylo přerušeno.");
    case ETIMEDOUT: return QStringLiteral("Vypršel časový limit spojení.");
    case EHOSTUNREACH: return QStringLiteral("Počítač není dosažitelný.");
    case ENETUNREACH: return QStringLiteral("Síť není dosažitelná.");
    case EADDRNOTAVAIL: return QStringLiteral("Adresa není k dispozici.");
    case EMFILE:
    case ENFILE: return QStringLiteral("Je otevřeno příliš mnoho souborů.");
    default: break;
    }
    return getSystemErrorMessage(code);
}

QString fileErrorInWords(const QFileDevice &file)
{
    // The file keeps only the text of the system's error: the errors said in
    // words are known by that text.
    const QString text = file.errorString();
    // Each candidate's system text is compared with the file's: one equal to the text of ENOSPC
    // comes back as the sentence about free space. A code missing from this list keeps its
    // original text even if systemErrorInWords knows it.
    for (int code : {ENOSPC, EDQUOT, EFBIG, ENOENT, EACCES, EPERM, EROFS, EIO, ELOOP, ENOTDIR, EISDIR})
        if (text == qt_error_string(code))
            return systemErrorInWords(code);
    // Reached also by texts that no system error produced, which are returned as they stand.
    return text;
}
