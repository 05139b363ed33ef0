#pragma once
// The raw attendance list ("Seznam původní docházky"): read-only, with the
// quick-filter panel (date-time range, one person, one operation) kept in the
// list's settings, and the history file of the listed rows for a terminal.

#include "TAbstractClientServerBrowser.h"
#include "RawAttendance.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QTimeEdit;

class TCSB_PuvDochazka : public TAbstractClientServerBrowser {
    Q_OBJECT
public:
    TCSB_PuvDochazka(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                     const TFormData &data);
    ~TCSB_PuvDochazka() override;

    TDataSet *GetDefaultDataSet() override;
    void PrepareGridColumns() override;
    void InitBrowser() override;
    QString GetQuickFilterCondition() const override;
    void ActivateFilter() override;

    // The history file of the listed rows (asks for the file first).
    void A_GenerovaniSouboruProTerminalExecute();
    // Where the file is asked for; a save dialog unless replaced (tests).
    std::function<QString()> askFileName;

    QCheckBox *CB_QF_JenDatumCasOdDo, *CB_QF_JenOsoba, *CB_QF_JenOperace;
    QDateEdit *DTP_QF_DatumOd, *DTP_QF_DatumDo;
    QTimeEdit *DTP_CasOd, *DTP_CasDo;
    QLabel *L_QF_do;
    QComboBox *DBLCB_QF_Osoba, *DBLCB_QF_Operace;
    QAction *A_GenerovaniSouboruProTerminal;

private:
    void createFilterPanel();
    void fillLookups();
    // The controls' state into the settings, then the list filtered anew.
    void filterChanged();
    TRawAttendanceFilter filterOfControls() const;
    void updateBoxColours();

    std::unique_ptr<TDataSet> m_query;
    bool m_loading = false;
};
