#pragma once
// The persons list ("Seznam osob"): a person once per employment and assigned
// card, the quick filter "Jen aktivní k aktuálnímu datu" kept in the list's
// settings, and the person form as its record form. A person is deleted with
// all its rows in one transaction (TPersonStore), not through the grid's row.

#include "TAbstractClientServerBrowser.h"

#include <memory>

class QCheckBox;
class TLoggedSQL;
class TPersonStore;

class TCSB_Osoba : public TAbstractClientServerBrowser {
    Q_OBJECT
public:
    TCSB_Osoba(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
               const TFormData &data);
    ~TCSB_Osoba() override;

    TDataSet *GetDefaultDataSet() override;
    TRecordFormClass GetRecordFormClass() const override;
    void PrepareGridColumns() override;
    void InitBrowser() override;
    QString GetQuickFilterCondition() const override;
    // Asks, then deletes the person of the current row with its employments,
    // cards, assignments and access permissions.
    bool DeleteRecord() override;
    // A person is more than its row: files would bypass its employments and cards.
    bool OffersFileTransfers() const override { return false; }

    QCheckBox *CB_JenAktivni = nullptr;

    // Statements of the list and its form on the main connection, logged under
    // the list's source description.
    TLoggedSQL &loggedSQL();
    TPersonStore &store();

private:
    void CB_JenAktivniClick();

    std::unique_ptr<TDataSet> m_query;
    std::unique_ptr<TLoggedSQL> m_sql;
    std::unique_ptr<TPersonStore> m_store;
};
