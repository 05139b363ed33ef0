#pragma once
// The command line of kvorix-reader, and where its secrets come from.
//
//   kvorix-reader (--once | --watch) [--every 5m]
//                 [--firm NAME | --connection TEXT]
//                 [--user NAME] [--password-file FILE] [--db-password-file FILE]
//
// Passwords never come from the command line, which every user of the
// computer sees: a file that only its owner may read, or the environment
// (KVORIX_READER_PASSWORD, KVORIX_READER_DB_PASSWORD), which is cleared once
// read. A connection text that holds a password is refused for the same reason.

#include "TGException.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// The reader cannot start as it was asked to: its message says why.
KVORIX_EXCEPTION(EReaderSetup, TGException)

struct TReaderOptions {
    enum TMode { Once, Watch };
    TMode mode = Once;
    bool help = false;
    bool version = false;
    std::chrono::seconds every{300};
    QString firm;       // a database of the user's database list, by name
    QString connection; // a connection string (without a password)
    QString user;       // the user who logs in (named users)
    QString passwordFile;
    QString databasePasswordFile;
};

inline constexpr char kReaderPasswordVariable[] = "KVORIX_READER_PASSWORD";
inline constexpr char kReaderDatabasePasswordVariable[] = "KVORIX_READER_DB_PASSWORD";

// The arguments without the program's name. Raises EReaderSetup.
TReaderOptions parseReaderOptions(const QStringList &arguments);
QString readerHelpText();

// The first line of a file that only its owner may read or write, owned by
// the user the reader runs as. Raises EReaderSetup.
QString readSecretFile(const QString &path);
// The variable's value, removed from the environment so that no program the
// reader starts inherits it; none when it is not set.
std::optional<QString> takeSecretFromEnvironment(const char *name);
