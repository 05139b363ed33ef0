#pragma once
// The list window whose ordering, filter and quick search the database does:
// the query's statement as the window found it is taken apart once, and every
// change of the order, the filter or the quick-search text composes a new
// statement from its clauses and the conditions in force (TListStatement),
// swaps it into the query and reopens it; a statement the database refuses
// is replaced by the previous one again. Every list window of the program,
// the nested lists of record forms and the user-defined lists derive from it.
//
// Orderings are named settings ("OrderSettings", TOrderAndGroupingSettings);
// a double click on a column title orders by that column, and again in the
// opposite direction. The quick search either selects the rows that match
// the typed text ("Výběr", in one field or in all text fields, at the start
// or anywhere) or moves to the first matching row ("Vyhledání").
//
// Settings: "OrderSettings", "QuickSearchType" (0 selection, 1 location),
// "QuickSearchSelectionAccordingSubstring", "QuickSearchFieldName".

#include "TAbstractBrowser.h"
#include "TListStatement.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class TOrderAndGroupingSettings;

class TAbstractClientServerBrowser : public TAbstractBrowser {
    Q_OBJECT
public:
    TAbstractClientServerBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                                 const TFormData &data);
    ~TAbstractClientServerBrowser() override;
    void initializeForm() override;

    TOrderAndGroupingSettings *orderSettings() const { return m_orderSettings.get(); }
    const TListStatement &statement() const { return m_statement; }
    QString currentOrder() const { return m_statement.currentOrder; }
    QString filterCondition() const { return m_statement.filterCondition; }
    QString quickSearchCondition() const { return m_statement.quickSearchCondition; }
    QAction *A_DisableQuickSearch = nullptr;
    QRadioButton *quickSearchSelection() const { return m_selection; }
    QRadioButton *quickSearchLocation() const { return m_location; }
    QCheckBox *quickSearchSubstring() const { return m_substring; }
    QComboBox *quickSearchFieldCombo() const { return m_fieldCombo; }

    // --- hook operations added ---
    virtual bool HasFixedOrder() const { return false; }
    virtual void FillQuickSearchFields();
    virtual QString BuildQuickSearchCondition(const TField &field);
    virtual QString BuildAllStringColumnsCondition();
    virtual void PrepareQuickSearchCondition();
    virtual bool RebuildSQL();
    virtual void DecomposeSQL();
    virtual QStringList ComposeSQL();
    // Gives the data set the statement (and the guard it runs under, none for
    // a statement without user SQL); the statement it had when this fails.
    virtual bool ActivateSQL(const QStringList &lines, std::shared_ptr<const TUserSQLGuard> guard = nullptr,
                             std::shared_ptr<const TRestrictedTables> restricted = nullptr);

    // --- implemented hooks of the list window ---
    void ShowOrderEditor() override;
    void BuildOrderMenu() override;
    void OrderMenuItemClick(QAction *item) override;
    void ActivateOrder() override;
    void OrderByColumn(TExtendedColumn *column) override;
    void GetOrderColumnName() override;
    void ActivateFilter() override;
    bool SupportsQuickSearch() const override { return true; }
    void StartQuickSearch() override;
    void HideQuickSearch() override;
    void ExecuteQuickSearch() override;
    void FillReportVariables(TGConfigurationContainer &variables) override;
    void DataSetAfterScroll() override;

    // The quick-search controls clicked.
    void selectionClicked();
    void locationClicked();
    void substringClicked();
    void fieldComboClicked();
    void disableQuickSearch();
    // The user's "Obnovit" shows the whole list again: a quick-search selection ends.
    void refreshEndsSelection();
    // The mark beside the filter's name while a quick-search selection is in force.
    QLabel *quickSearchMark() const { return m_quickSearchMark; }

protected:
    void openDataSet() override;
    QStringList fallbackSQL() const override;
    bool selectionMode() const;
    // Stops the timer and runs its search now.
    void searchNow();

private:
    void createQuickSearchControls();
    TGConfigurationContainer *orderContainer();
    // Checks the filter menu's item of that name alone (none for no filter).
    void checkFilterMenuItem(const QString &name);
    // The filter of that name stays current (none for no filter): named
    // beside the list, checked in its menu and kept for the next opening.
    void keepFilter(const QString &name);
    // The quick search as the user left it: a new read that fails or is given
    // up gives it back with the rows it selected.
    struct QuickSearchKept {
        QString text, condition;
        bool shown = false, pending = false;
    };
    QuickSearchKept keptQuickSearch() const;
    void restoreQuickSearch(const QuickSearchKept &kept);
    // A new filter ends the quick search's selection.
    void endQuickSearchForFilter();

    std::unique_ptr<TOrderAndGroupingSettings> m_orderSettings;
    TListStatement m_statement;
    // The last ActivateSQL was given up by the user's Storno.
    bool m_activationCancelled = false;
    QRadioButton *m_selection = nullptr;
    QRadioButton *m_location = nullptr;
    QCheckBox *m_substring = nullptr;
    QComboBox *m_fieldCombo = nullptr;
    QLabel *m_quickSearchMark = nullptr;
    void updateQuickSearchMark();
};
