/*
 * Opens the attendance operations table as a browsable list and builds the form that edits one of
 * its rows. The list supplies its own query and names the record form class, which is created
 * later with a data set passed in through its form data. Edits reach that data by field name, so
 * the names in the form's table and in the grid's column list must match columns of
 * OperaceDochazky. Registration makes the list creatable by its class name.
 */
#include "TCSB_OperaceTerminalu.h"

#include "DataAwareControls.h"
#include "GTranslate.h"
#include "TBrowserServices.h"
#include "TDBGrid.h"

#include <QFormLayout>
#include <QLabel>

TBRF_OperaceTerminalu::TBRF_OperaceTerminalu(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data)
    : TAbstractBrowserForm(owner, settings, data)
{
    setWindowTitle(gtr("Operace terminálu"));
    setProperty("helpContext", 10190);
    auto *layout = new QFormLayout(dataPanel());
    const struct {
        const char *name, *label, *field;
        bool bold;
    } edits[] = {
        {"DBE_Kod", "Kód", "Kod", true},
        {"DBE_Popis", "Popis", "Popis", true},
        {"DBE_PopisProDochazku", "Text na terminálu", "PopisProDochazku", true},
        {"DBE_PopisTlacitkaTerminalu", "Popis tlačítka terminálu", "PopisTlacitkaTerminalu", false},
    };
    for (const auto &e : edits) {
        auto *edit = new TDBEdit(dataPanel());
        edit->setObjectName(QLatin1String(e.name));
        auto *label = new QLabel(gtr(e.label), dataPanel());
        if (e.bold) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        layout->addRow(label, edit);
        bindControl(edit, QLatin1String(e.field));
    }
    // The edit is looked up by the object name set in the loop, so this has to follow it; with no
    // match findChild gives null and the form has no focus proxy.
    setFocusProxy(dataPanel()->findChild<TDBEdit *>(QStringLiteral("DBE_Kod")));
    resize(420, 200);
}

TCSB_OperaceTerminalu::TCSB_OperaceTerminalu(QWidget *owner, TGConfigurationContainer *settings,
                                             const QString &idParameter, const TFormData &data)
    : TAbstractClientServerBrowser(owner, settings, idParameter, data)
{
    setWindowTitle(gtr("Seznam operací terminálu"));
    setProperty("helpContext", 10190);
}

TCSB_OperaceTerminalu::~TCSB_OperaceTerminalu() = default;

TDataSet *TCSB_OperaceTerminalu::GetDefaultDataSet()
{
    // The member owns the data set and the caller gets a plain pointer. Another call destroys the
    // earlier data set, so pointers to it must not be kept.
    m_query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
    m_query->setObjectName(QStringLiteral("Query"));
    m_query->setSQL(QStringLiteral("SELECT * FROM OperaceDochazky"));
    return m_query.get();
}

TRecordFormClass TCSB_OperaceTerminalu::GetRecordFormClass() const
{
    return recordFormClass<TBRF_OperaceTerminalu>();
}

void TCSB_OperaceTerminalu::PrepareGridColumns()
{
    TAbstractClientServerBrowser::PrepareGridColumns();
    TGridLayout &layout = grid()->gridLayout();
    // The list's own columns, in this order.
    const std::pair<const char *, int> columns[] = {
        {"Kod", 68}, {"Popis", 180}, {"PopisProDochazku", 118}, {"PopisTlacitkaTerminalu", 130}};
    TColumnCollection ordered;
    for (const auto &[field, width] : columns) {
        // Looked up anew for each field, because the erase below shifts the positions of the
        // columns behind it. A field missing from the layout is skipped.
        const int at = layout.indexOfField(QLatin1String(field));
        if (at < 0)
            continue;
        ordered.push_back(std::move(layout.columns[size_t(at)]));
        layout.columns.erase(layout.columns.begin() + at);
        ordered.back()->width = width;
    }
    // Columns not named above keep their relative order behind the named ones: ID, Popis, Kod
    // becomes Kod, Popis, ID. Leaving them out here would drop them from the grid.
    for (auto &rest : layout.columns)
        ordered.push_back(std::move(rest));
    layout.columns = std::move(ordered);
    grid()->applyLayout();
}

void registerOperationWindows()
{
    // The initializer of a local static runs once, so further calls register nothing again.
    static const bool registered = [] {
        registerFormClass<TCSB_OperaceTerminalu>();
        return true;
    }();
    Q_UNUSED(registered);
}
