/*
 * Lists variable definitions beside the user's values and lets a double click change a value. The
 * frame borrows both containers from fill until the next fill or clear, so they must stay alive
 * that long. Column 0 holds the identifier, and editValue uses it to find the definition again.
 */
#include "TUserVariableValuesFrame.h"

#include "GMessags.h"
#include "ScriptUserVariables.h"
#include "TUserVariableValueForm.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

TUserVariableValuesFrame::TUserVariableValuesFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UserVariableValuesFrame"));
    ListView = new QTreeWidget(this);
    ListView->setRootIsDecorated(false);
    ListView->setHeaderLabels({u"Identifikátor"_qs, u"Popis"_qs, u"Rozsah"_qs, u"Implicitní hodnota"_qs, u"Hodnota"_qs});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListView);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, &TUserVariableValuesFrame::editValue);
}

// Needs m_definitions set and the identifier present in it, as the lookup is not tested here. It
// serves both the first filling and the refresh after an edit.
void TUserVariableValuesFrame::fillRow(QTreeWidgetItem *row, const QString &identifier)
{
    const TGConfigurationContainer *d = m_definitions->currentFindElement(identifier);
    row->setText(0, identifier);
    row->setText(1, d->currentGetString(kDescription));
    row->setText(2, rangeText(*d));
    row->setText(3, elementText(d->currentFindElement(kDefaultValue)));
    row->setText(4, userValueText(m_values, identifier));
    row->setToolTip(0, d->currentGetStringDefault(kRemark, QString()));
}

// Starts with clear, so a refill also resets the modified mark. Elements that are not containers
// are skipped, so row numbers can differ from element numbers: if element 1 is skipped, element 2
// becomes row 1. Rows are therefore matched by identifier.
void TUserVariableValuesFrame::fill(const TGConfigurationContainer *definitions, TGConfigurationContainer *values)
{
    clear();
    m_definitions = definitions;
    m_values = values;
    if (!definitions)
        return;
    for (int i = 0; i < definitions->currentGetCountOfElements(); ++i) {
        const QString identifier = definitions->currentGetNameOfElement(i);
        if (!definitions->currentGetElement(i)->isContainer())
            continue;
        auto *row = new QTreeWidgetItem(ListView);
        row->setText(0, identifier);
        // An error in one definition is reported and the loop goes on. The row stays in the list
        // with its identifier and the columns set before the failure.
        try {
            fillRow(row, identifier);
        } catch (const TGException &e) {
            ErrorMsg(QStringLiteral("Chyba při načítání definice a hodnoty uživatelské proměnné: %1 !\r%2")
                         .arg(identifier, e.message()));
        }
    }
}

void TUserVariableValuesFrame::clear()
{
    ListView->clear();
    m_definitions = nullptr;
    m_values = nullptr;
    m_modified = false;
}

void TUserVariableValuesFrame::editValue(QTreeWidgetItem *row)
{
    if (!row || !m_definitions || !m_values)
        return;
    const QString identifier = row->text(0);
    const TGConfigurationContainer *definition = m_definitions->currentFindElement(identifier);
    // The value dialog picks its editor by the default value, so a definition without one is not
    // opened.
    if (!definition || !definition->isContainer() || !definition->currentFindElement(kDefaultValue))
        return;
    TUserVariableValueForm form(this, *definition, *m_values, identifier);
    if (form.exec() != QDialog::Accepted)
        return;
    fillRow(row, identifier);
    // Set after every accepted dialog, even when the value entered equals the old one.
    m_modified = true;
}

void TUserVariableValuesFrame::loadColumnWidths(const TGConfigurationContainer &settings)
{
    for (int i = 0; i < ListView->columnCount(); ++i) {
        const QString name = QStringLiteral("ColumnWidth%1").arg(i);
        // A width that is missing or not an integer is passed over, and the column keeps its
        // present width.
        if (const TGConfigurationContainer *e = settings.currentFindElement(name); e && e->isInteger())
            ListView->setColumnWidth(i, e->readAsInteger());
    }
}

void TUserVariableValuesFrame::storeColumnWidths(TGConfigurationContainer &settings) const
{
    for (int i = 0; i < ListView->columnCount(); ++i)
        settings.currentSetInteger(QStringLiteral("ColumnWidth%1").arg(i), ListView->columnWidth(i), true);
}
