#pragma once
// Lists inside record forms: client-server list windows without a frame,
// embedded in a page of a record form (the default times of a terminal's
// operations, a relay's schedule), each with its own tool bar, post and
// cancel buttons and status line. Their rows are edited in the grid unless a
// column setting says otherwise; shortcuts typed in them act on them.
//
// The class operations embed lists into a control and find, post, cancel,
// open, close and free the lists inside a control (they do not look inside a
// nested list).

#include "TAbstractClientServerBrowser.h"

class QLabel;
class QToolBar;

class TAbstractNestedBrowser : public TAbstractClientServerBrowser {
    Q_OBJECT
public:
    TAbstractNestedBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                           const TFormData &data);
    void initializeForm() override;

    QToolBar *toolBarNested() const { return m_toolBarNested; }
    QAction *A_PostCurrentRecord = nullptr;
    QAction *A_CancelCurrentRecord = nullptr;

    bool IsGridReadOnly() const override { return false; }
    void ActivateOrder() override;
    void ActivateFilter() override;

    // The first nested list among the parent's children, depth-first, none
    // without a parent.
    static TAbstractNestedBrowser *FindNestedBrowser(QWidget *parent);
    static QList<TAbstractNestedBrowser *> nestedBrowsers(QWidget *parent);
    static void PostNestedBrowsers(QWidget *parent);
    static void CancelNestedBrowsers(QWidget *parent);
    static void OpenNestedBrowsers(QWidget *parent);
    static void CloseNestedBrowsers(QWidget *parent);
    // Frees the nested lists and splitters among the parent's direct children.
    static void FreeNestedBrowsers(QWidget *parent);
    // The nested list holding a control, none up to the window.
    static TAbstractNestedBrowser *FindNestedBrowserOfControl(QWidget *control);
    // Creates a list of each class (by registered class name) in the parent:
    // settings in the sub-container of the class's name, the i-th data set
    // (as the list's data, or as its master when masters is set). One list
    // fills the parent; several share its height, with splitters when asked.
    // Answers the first list.
    static TAbstractNestedBrowser *EmbedNestedBrowsers(QWidget *owner, TGConfigurationContainer *settings,
                                                       const QStringList &classNames, const QList<TFormData> &data,
                                                       QWidget *parent, bool splitters);

protected:
    void DataSourceStateChange() override;

private:
    void copyLabels();
    QToolBar *m_toolBarNested = nullptr;
    QLabel *m_orderLabel = nullptr;
    QLabel *m_filterLabel = nullptr;
};
