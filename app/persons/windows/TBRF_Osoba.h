#pragma once
// The person form ("Osoba"): the person, the start and end of the record
// keeping of the employment the list's row shows, and its card code, edited on
// the list's row and saved together through TPersonStore in one transaction.
// Under the card code it tells what the firm's terminals make of the code.
// The row itself is never posted: after the save the list is read again and
// stands on the saved person.

#include "TAbstractBrowserForm.h"

#include <memory>

class QLabel;
class TCardCodeNotes;
class TDBEdit;
class TCSB_Osoba;

class TBRF_Osoba : public TAbstractBrowserForm {
    Q_OBJECT
public:
    TBRF_Osoba(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data);
    ~TBRF_Osoba() override;

    void PostRecord() override;
    void DeleteRecord() override;
    void DataSetNewRecord() override;

    TDBEdit *DBE_RC, *DBE_Jmeno, *DBE_Prijmeni, *DBE_DatumNastupu, *DBE_DatumUkonceni, *DBE_KodKarty;
    // What the firm's terminals make of the card code (hidden when nothing).
    QLabel *L_KodNaTerminalech;

protected:
    void FormShowRecord() override;

private:
    TCSB_Osoba *list() const;
    void showCardCodeNotes();
    void fitCardCodeNotes();

    std::unique_ptr<TCardCodeNotes> m_cardNotes;
};
