#pragma once
// The definition of the framework's 21 system tables, added to every structure
// definition so that every database of every application holds them, and the
// rows every new database receives in SYS_USR and SYS_GRP.

#include "SystemTableNames.h"

#include <QString>
#include <QStringList>

class TGConfigurationContainer;

class TSystemTables {
public:
    // Adds the 21 table definitions under the given table-definitions container
    // (tables and fields already there are updated in place), then removes every
    // empty container under it. Container errors pass to the caller.
    static void addSystemTablesDefinition(TGConfigurationContainer &definition);

    // Writes the default rows of SYS_USR, SYS_GRP and SYS_VAR (the security
    // type 0) into an (empty) default-records container, for the given application.
    static void addSystemDefaultRecords(TGConfigurationContainer &defaultRecords, const QString &applicationID);

    // The 21 names in table-number order.
    static const QStringList &allNames();

    // The width in characters of a text column of a system table (CHAR(n) gives
    // n); 0 for other columns and for names the definition does not hold.
    static int textColumnWidth(const QString &table, const QString &column);
    // The text cut to the width of its column (whole characters: a pair of
    // surrogates is never split); other columns take it as it is.
    static QString clipToColumn(const QString &table, const QString &column, const QString &text);
    // Whether the text fits its column.
    static bool fitsColumn(const QString &table, const QString &column, const QString &text);
};
