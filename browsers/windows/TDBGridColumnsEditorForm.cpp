#include "TDBGridColumnsEditorForm.h"

#include "GMessags.h"
#include "TAbstractAppWindow.h"
#include "TBrowserServices.h"
#include "TFormulaEditorForm.h"
#include "TDBGridRowSettingsManager.h"
#include "TGConfigurationContainer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Colour numbers hold blue in the high byte: 0x00BBGGRR.
QColor toQColor(qint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
qint32 fromQColor(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

QIcon swatch(qint32 color)
{
    QPixmap p(40, 14);
    p.fill(Qt::transparent);
    if (color >= 0) {
        QPainter painter(&p);
        painter.setPen(Qt::black);
        painter.setBrush(toQColor(color));
        painter.drawRect(QRect(5, 2, 29, 9));
    }
    return QIcon(p);
}

void setButtonColor(QPushButton *b, const QColor &c)
{
    b->setProperty("color", c);
    b->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

QPushButton *tool(const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TDBGridColumnsEditorForm::TDBGridColumnsEditorForm(QWidget *owner, TDBGridRowSettingsManager &rows,
                                                   const QStringList &fieldNames)
    : TAbstractForm(owner), m_rows(rows)
{
    setObjectName(QStringLiteral("DBGridColumnsEditorForm"));
    setWindowTitle(QStringLiteral("Editor nastavení vzhledu"));
    auto *root = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    root->addWidget(m_pages);

    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    auto *tools = new QHBoxLayout;
    const std::pair<const char *, const char *> buttons[] = {
        {"+", "Nový řádek"}, {"×", "Zrušit řádek"}, {"⤒", "Přesunout označený řádek na začátek seznamu"},
        {"↑", "Přesunout označený řádek o jednu pozici nahoru"}, {"↓", "Přesunout označený řádek o jednu pozici dolů"},
        {"⤓", "Přesunout označený řádek na konec seznamu"}};
    QList<QPushButton *> made;
    for (const auto &[text, hint] : buttons) {
        made << tool(QString::fromUtf8(text), QString::fromUtf8(hint), page);
        tools->addWidget(made.last());
    }
    tools->addStretch();
    layout->addLayout(tools);
    connect(made[0], &QPushButton::clicked, this, &TDBGridColumnsEditorForm::newRule);
    connect(made[1], &QPushButton::clicked, this, [this] { deleteRule(); });
    connect(made[2], &QPushButton::clicked, this, [this] { moveRule(0); });
    connect(made[3], &QPushButton::clicked, this, [this] { moveRule(currentRule() - 1); });
    connect(made[4], &QPushButton::clicked, this, [this] { moveRule(currentRule() + 1); });
    connect(made[5], &QPushButton::clicked, this, [this] { moveRule(m_rows.getRuleCount() - 1); });

    m_rules = new QTableWidget(0, 4, page);
    m_rules->setHorizontalHeaderLabels({QStringLiteral("Popis"), QStringLiteral("Podmínka"), QStringLiteral("Pozadí"),
                                        QStringLiteral("Text")});
    m_rules->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rules->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rules->verticalHeader()->hide();
    m_rules->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_rules->setIconSize(QSize(40, 14));
    layout->addWidget(m_rules, 1);
    connect(m_rules, &QTableWidget::itemSelectionChanged, this, &TDBGridColumnsEditorForm::fillPanel);

    // The detail panel of the selected rule.
    m_panel = new QWidget(page);
    auto *panel = new QGridLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    auto *top = new QFormLayout;
    m_description = new QLineEdit(m_panel);
    top->addRow(QStringLiteral("Popis"), m_description);
    m_ignoreColumns = new QCheckBox(QStringLiteral("Ignorovat nastavení sloupců"), m_panel);
    top->addRow(QString(), m_ignoreColumns);
    panel->addLayout(top, 0, 0, 1, 2);

    auto *limit = new QGroupBox(QStringLiteral("Omezení"), m_panel);
    auto *l = new QVBoxLayout(limit);
    m_allRows = new QRadioButton(QStringLiteral("Všechny řádky"), limit);
    m_evenRows = new QRadioButton(QStringLiteral("Sudé řádky"), limit);
    m_oddRows = new QRadioButton(QStringLiteral("Liché řádky"), limit);
    for (QRadioButton *b : {m_allRows, m_evenRows, m_oddRows})
        l->addWidget(b);
    panel->addWidget(limit, 1, 0);

    auto *colors = new QGroupBox(QStringLiteral("Barvy"), m_panel);
    auto *c = new QGridLayout(colors);
    m_background = new QCheckBox(QStringLiteral("Barva pozadí"), colors);
    m_text = new QCheckBox(QStringLiteral("Barva textu"), colors);
    m_backgroundColor = tool(QString(), QString(), colors);
    m_textColor = tool(QString(), QString(), colors);
    for (QPushButton *b : {m_backgroundColor, m_textColor})
        b->setFixedSize(40, 20);
    c->addWidget(m_background, 0, 0);
    c->addWidget(m_backgroundColor, 0, 1);
    c->addWidget(m_text, 1, 0);
    c->addWidget(m_textColor, 1, 1);
    panel->addWidget(colors, 1, 1);

    auto *condition = new QGroupBox(QStringLiteral("Podmínka"), m_panel);
    auto *k = new QGridLayout(condition);
    m_noCondition = new QRadioButton(QStringLiteral("Bez podmínky"), condition);
    m_valuesCondition = new QRadioButton(QStringLiteral("Rozsah hodnot"), condition);
    m_formulaCondition = new QRadioButton(QStringLiteral("Složitá podmínka"), condition);
    m_field = new QComboBox(condition);
    m_field->addItems(fieldNames);
    m_values = new QLineEdit(condition);
    m_formula = new QPlainTextEdit(condition);
    m_formula->setFixedHeight(60);
    k->addWidget(m_noCondition, 0, 0);
    k->addWidget(m_valuesCondition, 1, 0);
    k->addWidget(m_field, 1, 1);
    k->addWidget(m_values, 1, 2);
    k->addWidget(m_formulaCondition, 2, 0);
    k->addWidget(m_formula, 2, 1, 1, 2);
    m_editFormula = tool(QStringLiteral("..."), QStringLiteral("Otevřít vzorec v editoru"), condition);
    k->addWidget(m_editFormula, 2, 3, Qt::AlignTop);
    connect(m_editFormula, &QPushButton::clicked, this, &TDBGridColumnsEditorForm::editFormula);
    panel->addWidget(condition, 2, 0, 1, 2);
    layout->addWidget(m_panel);
    m_pages->addTab(page, QStringLiteral("Nastavení řádků"));

    // Every change of the panel goes into the rule at once.
    for (QRadioButton *b : {m_allRows, m_evenRows, m_oddRows, m_noCondition, m_valuesCondition, m_formulaCondition})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                writePanel();
        });
    for (QCheckBox *b : {m_ignoreColumns, m_background, m_text})
        connect(b, &QCheckBox::toggled, this, &TDBGridColumnsEditorForm::writePanel);
    connect(m_description, &QLineEdit::editingFinished, this, &TDBGridColumnsEditorForm::writePanel);
    connect(m_values, &QLineEdit::editingFinished, this, &TDBGridColumnsEditorForm::writePanel);
    connect(m_field, &QComboBox::currentTextChanged, this, &TDBGridColumnsEditorForm::writePanel);
    connect(m_formula, &QPlainTextEdit::textChanged, this, &TDBGridColumnsEditorForm::writePanel);
    for (QPushButton *b : {m_backgroundColor, m_textColor})
        connect(b, &QPushButton::clicked, this, [this, b] {
            const QColor chosen = QColorDialog::getColor(b->property("color").value<QColor>(), this);
            if (chosen.isValid()) {
                setButtonColor(b, chosen);
                writePanel();
            }
        });

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    QPushButton *ok = tool(QStringLiteral("&OK"), QStringLiteral("Zavřít editor a použít aktuální nastavení sloupců"),
                           this);
    QPushButton *cancel = tool(QStringLiteral("&Storno"),
                               QStringLiteral("Zavřít editor a zrušit  poslední změny aktuálního nastavení sloupců"),
                               this);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    root->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &TDBGridColumnsEditorForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TDBGridColumnsEditorForm::reject);

    fillRules();
    selectRule(m_rows.getRuleCount() > 0 ? 0 : -1);
    resize(620, 560);
}

int TDBGridColumnsEditorForm::currentRule() const
{
    const auto rows = m_rules->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TDBGridColumnsEditorForm::selectRule(int index)
{
    if (index >= 0 && index < m_rules->rowCount())
        m_rules->selectRow(index);
    else
        m_rules->clearSelection();
    fillPanel();
}

void TDBGridColumnsEditorForm::fillRules()
{
    m_rules->setRowCount(m_rows.getRuleCount());
    for (int i = 0; i < m_rows.getRuleCount(); ++i) {
        const TDBGridRowSettingsRec &r = m_rows.rule(i);
        m_rules->setItem(i, 0, new QTableWidgetItem(r.description));
        m_rules->setItem(i, 1, new QTableWidgetItem(m_rows.getRuleSummary(i)));
        auto *bg = new QTableWidgetItem;
        bg->setIcon(swatch(r.backgroundcolor));
        m_rules->setItem(i, 2, bg);
        auto *fg = new QTableWidgetItem;
        fg->setIcon(swatch(r.textcolor));
        m_rules->setItem(i, 3, fg);
    }
}

void TDBGridColumnsEditorForm::fillPanel()
{
    const int i = currentRule();
    m_panel->setEnabled(i >= 0);
    if (i < 0)
        return;
    m_updating = true;
    const TDBGridRowSettingsRec &r = m_rows.rule(i);
    m_description->setText(r.description);
    m_ignoreColumns->setChecked(r.ignorecolumns);
    (r.rowtype == rrtEVEN ? m_evenRows : r.rowtype == rrtODD ? m_oddRows : m_allRows)->setChecked(true);
    (r.conditiontype == rctVALUES     ? m_valuesCondition
     : r.conditiontype == rctFORMULA ? m_formulaCondition
                                     : m_noCondition)
        ->setChecked(true);
    m_field->setCurrentText(r.fieldname);
    m_values->setText(r.values);
    m_formula->setPlainText(r.formulastr);
    m_background->setChecked(r.backgroundcolor >= 0);
    m_text->setChecked(r.textcolor >= 0);
    setButtonColor(m_backgroundColor, r.backgroundcolor >= 0 ? toQColor(r.backgroundcolor) : QColor(Qt::white));
    setButtonColor(m_textColor, r.textcolor >= 0 ? toQColor(r.textcolor) : QColor(Qt::black));
    m_field->setEnabled(r.conditiontype == rctVALUES);
    m_values->setEnabled(r.conditiontype == rctVALUES);
    m_formula->setEnabled(r.conditiontype == rctFORMULA);
    m_editFormula->setEnabled(r.conditiontype == rctFORMULA);
    m_updating = false;
}

void TDBGridColumnsEditorForm::writePanel()
{
    const int i = currentRule();
    if (m_updating || i < 0)
        return;
    TDBGridRowSettingsRec &r = m_rows.rule(i);
    r.description = m_description->text();
    r.ignorecolumns = m_ignoreColumns->isChecked();
    r.conditiontype = m_valuesCondition->isChecked() ? rctVALUES : m_formulaCondition->isChecked() ? rctFORMULA : rctNONE;
    r.rowtype = m_evenRows->isChecked() ? rrtEVEN : m_oddRows->isChecked() ? rrtODD : rrtALL;
    r.fieldname = m_field->currentText();
    r.values = m_values->text();
    if (r.formulastr != m_formula->toPlainText()) {
        r.formulastr = m_formula->toPlainText();
        r.evaluator.reset();
    }
    r.backgroundcolor = m_background->isChecked() ? fromQColor(m_backgroundColor->property("color").value<QColor>()) : -1;
    r.textcolor = m_text->isChecked() ? fromQColor(m_textColor->property("color").value<QColor>()) : -1;
    m_updating = true;
    m_rules->item(i, 0)->setText(r.description);
    m_rules->item(i, 1)->setText(m_rows.getRuleSummary(i));
    m_rules->item(i, 2)->setIcon(swatch(r.backgroundcolor));
    m_rules->item(i, 3)->setIcon(swatch(r.textcolor));
    m_updating = false;
    fillPanel();
}

void TDBGridColumnsEditorForm::newRule()
{
    m_rows.addRule();
    fillRules();
    selectRule(m_rows.getRuleCount() - 1);
}

void TDBGridColumnsEditorForm::deleteRule(bool ask)
{
    const int i = currentRule();
    if (i < 0 || (ask && !QuestMsg(QStringLiteral("Opravdu chcete smazat vybraný řádek?"))))
        return;
    m_rows.deleteRule(i);
    fillRules();
    selectRule(std::min(i, m_rows.getRuleCount() - 1));
}

void TDBGridColumnsEditorForm::moveRule(int target)
{
    const int i = currentRule();
    if (i < 0)
        return;
    target = std::clamp(target, 0, m_rows.getRuleCount() - 1);
    m_rows.moveRule(i, target);
    fillRules();
    selectRule(target);
}

void TDBGridColumnsEditorForm::editFormula()
{
    const int i = currentRule();
    if (i < 0)
        return;
    runGuarded([&] {
        QString formula = m_rows.rule(i).formulastr;
        const auto variables = m_rows.createEvaluator();
        if (TFormulaEditorForm::ShowFormulaEditor(this, TBrowserServices::instance().connection(), formula,
                                                  *variables))
            m_formula->setPlainText(formula); // written into the rule by the change
    });
}

void TDBGridColumnsEditorForm::accept()
{
    if (TGConfigurationContainer *c = m_rows.container())
        m_rows.storeRules(*c);
    TAbstractForm::accept();
}
