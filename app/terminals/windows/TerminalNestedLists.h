#pragma once
// The two nested lists of the terminal form: the permanent relay closures of
// the terminal (edited in a panel under the list: times, relays and
// weekdays), and its default operation times (rows added and removed only by
// the form's buttons; the time and the relays edited in the list).

#include "TAbstractNestedBrowser.h"

#include <array>
#include <memory>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class TFieldBinder;

// Registers both lists with the form class registry (once).
void registerTerminalNestedLists();

class TCSBI_SpinaniRele : public TAbstractNestedBrowser {
    Q_OBJECT
public:
    TCSBI_SpinaniRele(QWidget *owner, TGConfigurationContainer *settings, const QString &id, const TFormData &data);
    ~TCSBI_SpinaniRele() override;
    void initializeForm() override;

    TDataSet *GetDefaultDataSet() override;
    bool UsesPrimaryKeyColumns() const override { return false; }
    bool IsGridReadOnly() const override { return true; }
    void NewRecord() override;
    void DataSetAfterScroll() override;
    void DataSetBeforePost() override;
    void DataSetNewRecord() override;

    // The relay dialog on the current row's mask (the "Maska relé" link).
    void EditRelayMask();

    std::array<QCheckBox *, 7> dayBoxes{}; // CB_Po ... CB_Ne
    QDateTimeEdit *E_CasOd = nullptr;
    QDateTimeEdit *E_CasDo = nullptr;
    QLabel *L_MaskaRele = nullptr;
    QAction *A_MaskaRele = nullptr;

private:
    void dayClicked();
    void loadDays();
    void computeDays();
    std::unique_ptr<TDataSet> m_query;
    std::unique_ptr<TFieldBinder> m_binder;
    bool m_loadingDays = false;
};

class TCSBI_ImplicitniCasyOperaci : public TAbstractNestedBrowser {
    Q_OBJECT
public:
    TCSBI_ImplicitniCasyOperaci(QWidget *owner, TGConfigurationContainer *settings, const QString &id,
                                const TFormData &data);
    ~TCSBI_ImplicitniCasyOperaci() override;
    void initializeForm() override;

    TDataSet *GetDefaultDataSet() override;
    bool HasFixedOrder() const override { return true; }
    bool UsesPrimaryKeyColumns() const override { return false; }
    void DataSetNewRecord() override;
    void PrepareGridColumns() override;

    // The relay dialog on the current row's mask; OK posts the row at once.
    void EditRelayMask();
    QAction *A_SepnutaRele = nullptr;

private:
    std::unique_ptr<TDataSet> m_query;
};
