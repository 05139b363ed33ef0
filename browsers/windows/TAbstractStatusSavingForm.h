#pragma once
// Forms that keep their placement (position, size, maximized state) per user
// in a configuration container, and the non-modal form: a status-saving form
// shown as a child window of the main window, whose tool bar lives in the main
// window's control bar while the child is active.
//
// Such forms are made through one constructor (owner, settings container,
// identifying parameter, data set or data source), by class name through the
// registry, so that the main window can open them, and reopen those of the
// last run, knowing nothing but the name.

#include "TAbstractDBForm.h"

#include <QHash>
#include <QPointer>
#include <functional>

class QToolBar;
class TDataSet;
class TGConfigurationContainer;

// What the constructor is given beside the settings: a data set to show, or a
// data set whose current row is the master of the form's own detail query.
struct TFormData {
    TDataSet *dataSet = nullptr;
    TDataSet *masterDataSet = nullptr;
    bool isEmpty() const { return !dataSet && !masterDataSet; }
};

class TAbstractStatusSavingForm : public TAbstractDBForm {
    Q_OBJECT
public:
    // The container given is the class's settings; with an identifying
    // parameter the form keeps its own in the sub-container of that name
    // (a path may be given).
    TAbstractStatusSavingForm(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                              const TFormData &data);
    ~TAbstractStatusSavingForm() override;

    // The second half of construction, where descendants' overrides apply
    // (opening data sets, choosing record forms). createForm and the registry
    // call it after the constructor; a failure there deletes the form.
    virtual void initializeForm() {}

    TGConfigurationContainer *settingsContainer() const { return m_settings; }
    // The form's owner (the main window, a record form, a list window).
    QWidget *owner() const { return m_owner; }
    QString GetIDParameter() const { return m_idParameter; }
    const TFormData &formData() const { return m_data; }

    // Writes the placement into "\WindowState".
    virtual void SaveWindowState();
    // The class name and the identifying parameter, cut to the length when it
    // is above 0.
    virtual QString GetSettingsIdentifier(int maxLength) const;
    // Restores the placement (before the form is first shown).
    void restoreWindowState();
    // The size a child window takes the first time it opens (no placement
    // kept yet); invalid leaves the size to the child window's frame.
    virtual QSize preferredSize() const { return QSize(); }

    // The widget that is moved and sized: the form, or its child window
    // frame when it is shown inside the main window.
    QWidget *frameWidget() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_owner;
    TGConfigurationContainer *m_settings;
    QString m_idParameter;
    TFormData m_data;
    bool m_restored = false;
};

// A status-saving form shown as a child window of the application's main
// window; its tool bar is shown in the main window while it is active.
class TAbstractNonModalForm : public TAbstractStatusSavingForm {
    Q_OBJECT
public:
    TAbstractNonModalForm(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                          const TFormData &data);
    ~TAbstractNonModalForm() override;

    QToolBar *toolBar() const { return m_toolBar; }
    // Called by the main window when the child is activated or left.
    virtual void FormActivate();
    virtual void FormDeactivate();

private:
    QToolBar *m_toolBar;
};

// The class registry of status-saving forms.
class TFormClassRegistry {
public:
    using TFactory = std::function<TAbstractStatusSavingForm *(QWidget *owner, TGConfigurationContainer *settings,
                                                              const QString &idParameter, const TFormData &data)>;
    static void registerClass(const QString &className, TFactory factory);
    static bool isRegistered(const QString &className);
    // Raises "Třída nemodálního okna: "%s" není registrovaná!" for an unknown name.
    static TAbstractStatusSavingForm *create(const QString &className, QWidget *owner,
                                             TGConfigurationContainer *settings, const QString &idParameter,
                                             const TFormData &data);
};

// Constructs and initializes a form; a failure deletes it and passes on.
template <class Form>
Form *createForm(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter = QString(),
                 const TFormData &data = {})
{
    return newInitializedForm<Form>(owner, settings, idParameter, data);
}

// Registers a form class with the standard constructor under its class name.
template <class Form>
void registerFormClass()
{
    TFormClassRegistry::registerClass(QString::fromLatin1(Form::staticMetaObject.className()),
                                      [](QWidget *owner, TGConfigurationContainer *settings, const QString &id,
                                         const TFormData &data) -> TAbstractStatusSavingForm * {
                                          return createForm<Form>(owner, settings, id, data);
                                      });
}
