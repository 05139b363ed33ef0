#pragma once
// The list window of a user-defined list (TUserBrowserDefinition): its
// statement runs over the main connection with a panel of parameter controls
// above the grid. Every change of a control binds the new values to the
// statement's parameters and reopens the list; a typed value is never part of
// the statement's text. The values last used are kept per user and list in the
// window's "FastFilters" settings, so the list opens with them again.
//
// The window's identifying parameter is the list's code: its settings, filters,
// column and row settings are separate for every list.

#include "TAbstractClientServerBrowser.h"
#include "TUserBrowserDefinition.h"

#include <memory>
#include <vector>

class TUserConfigurableBrowser : public TAbstractClientServerBrowser {
    Q_OBJECT
public:
    TUserConfigurableBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                             const TFormData &data);
    ~TUserConfigurableBrowser() override;

    void InitBrowser() override;
    TDataSet *GetDefaultDataSet() override { return m_query.get(); }
    bool IsGridReadOnly() const override { return m_readOnly; }

    QWidget *topPanel() const { return m_topPanel; }
    const TUserBrowserParameterDefinitions &parameters() const { return m_params; }
    // The control of a parameter, by name; none for a line break or a gap.
    QWidget *parameterControl(const QString &name) const;

    // Replaces the remembered value of a parameter (a default value or no
    // value leaves none).
    void StoreValueToCCF(const QString &name, const QVariant &value);
    // The values of the controls bound to the statement, the list reopened.
    void RefreshParameters();

    static void registerClasses();

private:
    void buildPanel();
    QWidget *makeControl(const TUserBrowserParameterDefinition &param, const TGConfigurationContainer *remembered);
    // The controls' values by the parameters' kinds, remembered on the way,
    // with the application's own parameters.
    std::unique_ptr<TGConfigurationContainer> currentValues();
    TGConfigurationContainer *fastFilters(bool create) const;

    std::unique_ptr<TDataSet> m_query;
    std::vector<std::unique_ptr<TDataSet>> m_lookups;
    QWidget *m_topPanel = nullptr;
    TUserBrowserParameterDefinitions m_params;
    QString m_sql;
    bool m_readOnly = true;
    bool m_building = false;
};
