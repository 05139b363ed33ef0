#pragma once
// The processed firm: the firm whose attendance the database holds, with its
// name, address, registration, contacts, tax numbers and logo. Kept in the
// database as the public blob variable "ProcessedFirm" of the application;
// offered to reports and scripts as the COMPANY_... variables. Its dialog is
// in the windows (editProcessedFirm, QorProcessedFirmForm.h).

#include "TGContainerPicture.h"

#include <QString>

class TConnection;
class TGConfigurationContainer;

class TProcessedFirm {
public:
    // Every text is stored under its key as a String (an empty one is left
    // out); the logo as a BinaryObject picture under "Logo_picture".
    QString nazev1;           // firm name, first line
    QString nazev2;           // second line
    QString ulice;            // street
    QString mesto;            // town
    QString psc;              // postal code
    QString registraceUSoudu; // registration at the court
    QString telefon;
    QString fax;
    QString eMail;
    QString www;
    QString kontaktniOsoba;   // contact person
    QString ico;              // company identification number
    QString dic;              // tax identification number
    TGPicture logo;           // width to height 2:1; no graphic when the firm has none

    void clear();
    void loadFromContainer(const TGConfigurationContainer &container);
    void storeToContainer(TGConfigurationContainer &container) const;
    // Never fails: a missing or unreadable variable leaves the firm empty.
    void loadFromDatabase(TConnection *connection, const QString &applicationID);
    // Raises the store's errors.
    void storeToDatabase(TConnection *connection, const QString &applicationID) const;
    // The same on the application data module's connection.
    void loadFromDatabase();
    void storeToDatabase() const;
};
