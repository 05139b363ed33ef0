#pragma once
// A record form whose data panel is a set of pages: the first page holds the
// record's own controls, further pages hold nested lists of rows that belong
// to the record. Posting or cancelling the record posts or cancels the nested
// lists of the active page too, and so does leaving a page; on a page of
// nested lists the form's new, copy and delete actions are off, so that they
// never act on the record while a detail page is shown.
//
// The nested lists keep their settings in "EmbeddedBrowsers/<ClassName>" of
// the form's settings.

#include "TAbstractBrowserForm.h"

class QTabWidget;
class TAbstractNestedBrowser;

class TAbstractBrowserMultiPageForm : public TAbstractBrowserForm {
    Q_OBJECT
public:
    TAbstractBrowserMultiPageForm(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data);

    QTabWidget *pageControl() const { return m_pages; }
    // The first page "Formulář záznamu": the record's own controls.
    QWidget *recordPage() const { return m_recordPage; }
    bool newAllowed() const { return m_newAllowed; }
    bool deleteAllowed() const { return m_deleteAllowed; }

    // --- hook operations added ---
    virtual TAbstractNestedBrowser *EmbedBrowsers(const QStringList &classNames, const QList<TFormData> &data,
                                                  QWidget *parent, bool splitters);
    virtual void FreeEmbeddedBrowsers(QWidget *parent);
    virtual TAbstractNestedBrowser *FindNestedBrowserOfControl() const;
    virtual TAbstractNestedBrowser *FindNestedBrowser(QWidget *parent) const;
    virtual void PostNestedBrowsers(QWidget *parent);
    virtual void CancelNestedBrowsers(QWidget *parent);
    virtual void OpenNestedBrowsers(QWidget *parent);
    virtual void CloseNestedBrowsers(QWidget *parent);

    void PostRecord() override;
    void CancelRecord() override;
    void UpdateRecordActions() override;

protected:
    void DataSourceStateChange() override;
    TAbstractNestedBrowser *shortcutTargetBrowser() const override;

private:
    void pageChanged(int index);
    QTabWidget *m_pages;
    QWidget *m_recordPage;
    int m_currentPage = 0;
    bool m_newAllowed = true;
    bool m_deleteAllowed = true;
    bool m_switchingBack = false;
};
