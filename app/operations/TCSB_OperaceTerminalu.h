#pragma once
// The list of attendance operations (arrival, departure ...) with the texts
// under which a terminal shows them, and the form of one operation. The
// operations chosen here are offered to terminals on their permitted
// operations page.

#include "TAbstractBrowserForm.h"
#include "TAbstractClientServerBrowser.h"

#include <memory>

class TBRF_OperaceTerminalu : public TAbstractBrowserForm {
    Q_OBJECT
public:
    TBRF_OperaceTerminalu(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data);
};

class TCSB_OperaceTerminalu : public TAbstractClientServerBrowser {
    Q_OBJECT
public:
    TCSB_OperaceTerminalu(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                          const TFormData &data);
    ~TCSB_OperaceTerminalu() override;
    TDataSet *GetDefaultDataSet() override;
    TRecordFormClass GetRecordFormClass() const override;
    void PrepareGridColumns() override;

private:
    std::unique_ptr<TDataSet> m_query;
};

// Registers the list by its class name, so that the main window opens (and
// reopens) it by name. Called once at the program's start.
void registerOperationWindows();
