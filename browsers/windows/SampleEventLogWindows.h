#pragma once
// A small list window and record form over the event log, so that the list
// machinery (ordering, filters, quick search, column settings, row colours,
// the record form) can be opened and tried from the main window before the
// application's own lists exist.

#include "TAbstractBrowserForm.h"
#include "TAbstractClientServerBrowser.h"

class TSampleEventLogForm : public TAbstractBrowserForm {
    Q_OBJECT
public:
    TSampleEventLogForm(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data);
};

class TSampleEventLogBrowser : public TAbstractClientServerBrowser {
    Q_OBJECT
public:
    TSampleEventLogBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                           const TFormData &data);
    ~TSampleEventLogBrowser() override;
    TDataSet *GetDefaultDataSet() override;
    TRecordFormClass GetRecordFormClass() const override;

    // Registers the classes (once, at start).
    static void registerClasses();

private:
    std::unique_ptr<TDataSet> m_query;
};
