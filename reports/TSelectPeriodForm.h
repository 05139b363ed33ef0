#pragma once
// "Výběr období": two dates, and the periods the user saved under names (kept
// in a settings container: the unsorted "listOfSeasons" with "dateFrom" and
// "dateTo" per period, and "lastSelectedPeriod").

#include "TAbstractForm.h"
#include "TDateTime.h"

#include <functional>

class QDateEdit;
class QLabel;
class QListWidget;
class TGConfigurationContainer;

class TSelectPeriodForm : public TAbstractForm {
    Q_OBJECT
public:
    TSelectPeriodForm(TGConfigurationContainer &settings, const QString &caption, const QString &label);

    // Shows the dialog with the dates given (a period selected last time wins);
    // true and the chosen dates on OK, false and the dates unchanged otherwise.
    static bool selectPeriod(TGConfigurationContainer &settings, const QString &caption, const QString &label,
                             TDateTime &dateFrom, TDateTime &dateTo);
    // Replaces showing the dialog (tests): answers the modal result.
    static std::function<int(TSelectPeriodForm &)> &execHook();

    TDateTime dateFrom() const;
    TDateTime dateTo() const;
    void setDates(TDateTime from, TDateTime to);
    QStringList periodNames() const;
    QString selectedPeriod() const;
    void selectPeriodNamed(const QString &name);

    // "&Uložit jako": the name is asked for (repeated after an error); false when cancelled.
    bool saveAs();
    // "&Odstranit": after the question; false when nothing was removed.
    bool deleteSelected();
    // "&OK": remembers the selected period.
    void accept() override;

private:
    void applySelected();
    TGConfigurationContainer &seasons();

    TGConfigurationContainer &m_settings;
    QLabel *m_label = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QListWidget *m_list = nullptr;
};
