#pragma once
// The favourite lists of one user and report manager: rows of SYS_RMFL, one
// per list name. Renaming or deleting a list renames or deletes its
// favourites with it (the favourites' foreign key cascades). The questions
// and name loops of the favourites page run through the report-manager
// services; every change is written to the event log.

#include <QString>
#include <QStringList>

class TFavouriteLists {
public:
    explicit TFavouriteLists(int managerNumber) : m_number(managerNumber) {}

    // The list names, ordered by name.
    QStringList names() const;
    bool exists(const QString &name) const;

    // Asks for a new list's name and stores the list; the name, empty when cancelled.
    QString createList();
    // Asks for the list's new name and renames it; the new name, empty when nothing changed.
    QString renameList(const QString &oldName);
    // Asks and deletes the list with its favourites; whether it was deleted.
    bool deleteList(const QString &name);

    void insertRow(const QString &name);
    void renameRow(const QString &oldName, const QString &newName);
    void deleteRow(const QString &name);

private:
    // The name loop; false when cancelled (or, renaming, when unchanged).
    bool askName(const QString &caption, QString &name, const QString &unchanged);

    int m_number;
};
