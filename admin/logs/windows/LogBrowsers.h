#pragma once
// The two log windows: the event log (SYS_LOG) and the change log
// (SYS_DB_LOG), each a client-server list window with a panel of filters
// above its grid (a toggle button and a value list per filter, a date picker
// for the day) and a read-only record form that shows one row in full. The
// filters are TLogFilters': their values reach the query as parameters. Only
// an administrator may open a log window, however it is opened (the menu or
// the windows reopened from the last run).

#include "TAbstractClientServerBrowser.h"
#include "TLogFilters.h"

#include <QList>
#include <memory>

class QComboBox;
class QDateEdit;
class QToolButton;

class TLogBrowser : public TAbstractClientServerBrowser {
    Q_OBJECT
public:
    ~TLogBrowser() override;
    void initializeForm() override;
    TDataSet *GetDefaultDataSet() override;
    QString GetQuickFilterCondition() const override;
    // Shows the record form of the current row.
    void EditRecord() override;

    const TLogFilters &filters() const { return m_filters; }
    // Per filter, in the filters' order: its toggle button and its value list
    // (none for the date, which has the picker).
    QList<QToolButton *> filterButtons;
    QList<QComboBox *> valueLists;
    QDateEdit *datePicker = nullptr;

    // The panel's handlers.
    void filterToggled(int filter, bool on);
    void valueChosen(int filter, const QString &value);
    void dateChosen(const QDate &date);

protected:
    TLogBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter, const TFormData &data,
                TLogKind kind);

private:
    void createFilterPanel();
    void fillFilterLists();

    TLogFilters m_filters;
    std::unique_ptr<TDataSet> m_query;
};

class TLogCSBrowser : public TLogBrowser {
    Q_OBJECT
public:
    TLogCSBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                  const TFormData &data);
};

class TDBLogCSBrowser : public TLogBrowser {
    Q_OBJECT
public:
    TDBLogCSBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                    const TFormData &data);
};

// Registers both windows' classes, so that they can be reopened by name.
void registerLogBrowsers();
