#pragma once
// The export definitions a list window keeps beside its reports: rows of
// SYS_EXPT (application, owner, browser class, name; the definition container
// and the public flag). This is the list the export dialog shows: which rows
// it lists, who may change them, and the changes it stores. A change the
// database refuses raises, so the dialog shows it and nothing is lost quietly.

#include "RowAsRead.h"

#include <QString>
#include <QVariant>
#include <vector>

class TGConfigurationContainer;

// A listed row, and the row as the list read it: a change of it is stored
// only while the row still is so.
struct TListExportRow {
    QString user;
    QString name;
    int isPublic = 0;
    TRowAsRead asRead;
};

struct TListExportActions {
    bool newAsCopy = false;
    bool edit = false;
    bool rename = false;
    bool remove = false;
    bool runExport = false;
    bool publicEditable = false;
};

class TListExportList {
public:
    explicit TListExportList(QString browserClassName);

    // "Jen vlastní" is offered under security type 2 only; it is remembered in
    // the user's settings as "ShowOnlyOwnExportReports".
    static bool ownOnlyOffered();
    static bool ownOnly();
    static void setOwnOnly(bool ownOnly);

    // The condition of the listed rows with its values (":f0", ":f1", ...):
    // under security types 0 and 1 the implicit user's rows; under type 2 the
    // user's own (only own checked), his own and the public ones (a user who
    // is not an administrator), or all (an administrator).
    QString condition(bool ownOnly, QVariantList &values) const;
    std::vector<TListExportRow> rows(bool ownOnly) const;

    // The user already has a definition of this name here (other users' do not count).
    bool nameExists(const QString &name) const;
    // "Název sestavy musí být zadán!", "Sestava s takovým názvem, pro daného
    // uživatele, již existuje!", or nothing.
    QString nameError(const QString &name) const;
    bool canModifyCurrentExport(const TListExportRow &row) const;
    TListExportActions actions(const TListExportRow *current) const;

    // New and copied definitions are the logged-in user's and not public.
    void appendDefinition(const QString &name, const TGConfigurationContainer &definition) const;
    // Stores the definition into the row loadDefinition() read, while it still
    // is as read (else rowNotLocatedMessage()).
    void storeDefinition(TRowAsRead &loaded, const TGConfigurationContainer &definition) const;
    void renameDefinition(const TListExportRow &row, const QString &newName) const;
    void deleteDefinition(const TListExportRow &row) const;
    void setPublic(const TListExportRow &row, bool isPublic) const;
    // The definition (an unsorted container; empty for a NULL blob), and the
    // row as read (empty when it is gone).
    TRowAsRead loadDefinition(const TListExportRow &row, TGConfigurationContainer &definition) const;

    // "TypeOfExport" of a definition (0 Excel, 1 Word, 2 text file, 3 DBF file).
    static int typeOfExport(const TGConfigurationContainer &definition);
    // "Provést export do \"...\" ?" for the kind; empty for an unknown kind,
    // which runs nothing.
    static QString runQuestion(int typeOfExport);

private:
    QString keyCondition(const TListExportRow &row, QVariantList &values) const;

    QString m_browserClassName;
};
