#pragma once
// The window "Podmínky filtru": edits one filter container for the columns of
// a data set, in place. The page "Jednoduchý filtr" gives each field one of
// four restrictions (none, no value, any value, a range or list of values);
// the page "Složitý filtr" is the condition-tree designer. Saving keeps only
// the form of the page shown. The caller stores the container.

#include "TAbstractDBForm.h"
#include "TFilterTree.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class TConditionTreeDesigner;
class TDataSet;
class TGConfigurationContainer;

class TEditFilterForm : public TAbstractDBForm {
    Q_OBJECT
public:
    TEditFilterForm(QWidget *owner, TGConfigurationContainer *filter, TDataSet *dataSet, const QString &filterName,
                    bool maySave, const TGConfigurationContainer *parameters);

    // The filter's condition over the data set's columns (see FilterConditions.h).
    static QString GetFilterSQLCondition(TDataSet &dataSet, const TGConfigurationContainer &filter,
                                         const TGConfigurationContainer *parameters,
                                         const TFilterSQLContext &context);

    QTabWidget *pages() const { return m_pages; }
    QTableWidget *simpleGrid() const { return m_grid; }
    TConditionTreeDesigner *designer() const { return m_designer; }
    QPushButton *saveButton() const { return m_save; }
    QRadioButton *typeButton(int type) const { return m_types[type]; }
    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QLineEdit *listEdit() const { return m_list; }

    // The save action: validates the page and keeps its form only.
    void save();
    // Raises the restriction routine's message when the range text of the
    // current row cannot be read.
    void validateCurrentRow();

private:
    void buildSimplePage();
    void showRow(int row);
    void typeClicked(int type);
    void rangeEdited(bool fromList);
    TGConfigurationContainer *fieldContainer(int row, bool create);
    QString fieldNameOf(int row) const;
    void pageChanging(int index);

    TGConfigurationContainer *m_filter;
    TDataSet *m_dataSet;
    const TGConfigurationContainer *m_parameters;
    QTabWidget *m_pages;
    QTableWidget *m_grid;
    TConditionTreeDesigner *m_designer;
    QPushButton *m_save;
    QLabel *m_fieldLabel;
    QRadioButton *m_types[4];
    QLineEdit *m_from, *m_to, *m_list;
    int m_currentRow = -1;
    int m_currentPage = 0;
    bool m_busy = false;
};
