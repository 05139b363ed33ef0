/*
 * Puts a record form on tabs and carries posting, cancelling and tab changes over to the nested
 * lists. PostRecord and CancelRecord treat the record first and then the lists of the visible tab.
 * A tab change arrives in pageChanged after the tab widget has already switched, so m_currentPage
 * still names the tab being left until its data is posted. The enabled states worked out by the
 * base class are kept in m_newAllowed and m_deleteAllowed, and pageChanged combines them with the
 * page shown.
 */
#include "TAbstractBrowserMultiPageForm.h"

#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "TAbstractAppWindow.h"
#include "TAbstractNestedBrowser.h"
#include "TGConfigurationContainer.h"

#include <QApplication>
#include <QTabWidget>
#include <QVBoxLayout>

TAbstractBrowserMultiPageForm::TAbstractBrowserMultiPageForm(QWidget *owner, TGConfigurationContainer *settings,
                                                             const TFormData &data)
    : TAbstractBrowserForm(owner, settings, data)
{
    setWindowTitle(gtr("Abstraktní více stránkový formulář pro browser"));
    auto *layout = new QVBoxLayout(dataPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(dataPanel());
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_recordPage = new QWidget(m_pages);
    m_recordPage->setObjectName(QStringLiteral("TabSheetForm"));
    m_pages->addTab(m_recordPage, gtr("Formulář záznamu"));
    layout->addWidget(m_pages);
    // Connected only after the first page is in: adding it moves the current index from -1 to 0,
    // and pageChanged would then post a record during construction.
    connect(m_pages, &QTabWidget::currentChanged, this, &TAbstractBrowserMultiPageForm::pageChanged);
}

TAbstractNestedBrowser *TAbstractBrowserMultiPageForm::EmbedBrowsers(const QStringList &classNames,
                                                                      const QList<TFormData> &data, QWidget *parent,
                                                                      bool splitters)
{
    TGConfigurationContainer *settings = formSettings()->setContext(QStringLiteral("EmbeddedBrowsers"), true);
    formSettings()->setContext(QString(), false);
    return TAbstractNestedBrowser::EmbedNestedBrowsers(this, settings, classNames, data, parent, splitters);
}

void TAbstractBrowserMultiPageForm::FreeEmbeddedBrowsers(QWidget *parent)
{
    TAbstractNestedBrowser::FreeNestedBrowsers(parent);
}

TAbstractNestedBrowser *TAbstractBrowserMultiPageForm::FindNestedBrowserOfControl() const
{
    return TAbstractNestedBrowser::FindNestedBrowserOfControl(QApplication::focusWidget());
}

TAbstractNestedBrowser *TAbstractBrowserMultiPageForm::FindNestedBrowser(QWidget *parent) const
{
    return TAbstractNestedBrowser::FindNestedBrowser(parent);
}

void TAbstractBrowserMultiPageForm::PostNestedBrowsers(QWidget *parent)
{
    TAbstractNestedBrowser::PostNestedBrowsers(parent);
}

void TAbstractBrowserMultiPageForm::CancelNestedBrowsers(QWidget *parent)
{
    TAbstractNestedBrowser::CancelNestedBrowsers(parent);
}

void TAbstractBrowserMultiPageForm::OpenNestedBrowsers(QWidget *parent)
{
    TAbstractNestedBrowser::OpenNestedBrowsers(parent);
}

void TAbstractBrowserMultiPageForm::CloseNestedBrowsers(QWidget *parent)
{
    TAbstractNestedBrowser::CloseNestedBrowsers(parent);
}

void TAbstractBrowserMultiPageForm::PostRecord()
{
    beginWaitCursor();
    try {
        // When the record's own post throws, the nested lists stay unposted and the caller gets
        // the exception, with the wait cursor already ended.
        TAbstractBrowserForm::PostRecord();
        PostNestedBrowsers(m_pages->currentWidget());
    } catch (...) {
        endWaitCursor();
        throw;
    }
    endWaitCursor();
}

void TAbstractBrowserMultiPageForm::CancelRecord()
{
    beginWaitCursor();
    try {
        TAbstractBrowserForm::CancelRecord();
        CancelNestedBrowsers(m_pages->currentWidget());
    } catch (...) {
        endWaitCursor();
        throw;
    }
    endWaitCursor();
}

void TAbstractBrowserMultiPageForm::UpdateRecordActions()
{
    TAbstractBrowserForm::UpdateRecordActions();
    // Read back from the actions right after the base class has set them; pageChanged later uses
    // these values, as the actions themselves may be switched off by then.
    m_newAllowed = A_NewRecord->isEnabled();
    m_deleteAllowed = A_DeleteRecord->isEnabled();
}

void TAbstractBrowserMultiPageForm::DataSourceStateChange()
{
    TAbstractBrowserForm::DataSourceStateChange();
    if (GetDataSet() && GetDataSet()->state() == TDataSetState::Insert && m_pages->currentWidget() != m_recordPage)
        m_pages->setCurrentWidget(m_recordPage);
}

// The nested list holding the keyboard focus wins on whichever page it sits. Without one, the list
// of the current page answers, and on the record page the result is null.
TAbstractNestedBrowser *TAbstractBrowserMultiPageForm::shortcutTargetBrowser() const
{
    if (TAbstractNestedBrowser *b = FindNestedBrowserOfControl())
        return b;
    if (m_pages->currentWidget() != m_recordPage)
        return FindNestedBrowser(m_pages->currentWidget());
    return nullptr;
}

void TAbstractBrowserMultiPageForm::pageChanged(int index)
{
    if (m_switchingBack)
        return;
    // Leaving a page posts the record and the nested lists of that page; a
    // failure keeps the user on it.
    QWidget *left = m_pages->widget(m_currentPage);
    // The base class's PostRecord is called by name: the override would post the lists of the
    // current widget, which is already the new page, not the one being left.
    const bool posted = runGuarded([&] {
        TAbstractBrowserForm::PostRecord();
        if (left)
            PostNestedBrowsers(left);
    });
    if (!posted) {
        // Going from page 0 to page 2 with a refused post, index is 2 and m_currentPage 0.
        // setCurrentIndex(0) emits currentChanged again, and the flag stops that inner call from
        // posting once more.
        m_switchingBack = true;
        m_pages->setCurrentIndex(m_currentPage);
        m_switchingBack = false;
        return;
    }
    m_currentPage = index;
    const bool record = m_pages->widget(index) == m_recordPage;
    A_NewRecord->setEnabled(record && m_newAllowed);
    A_NewRecordFromCopy->setEnabled(record && m_newAllowed);
    A_DeleteRecord->setEnabled(record && m_deleteAllowed);
    A_NewRecord_F4->setEnabled(A_NewRecord->isEnabled());
    A_DeleteRecord_F8->setEnabled(A_DeleteRecord->isEnabled());
}
