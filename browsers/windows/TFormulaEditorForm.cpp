/*
 * Holds the formula as plain text in one edit; each change of the text runs recolour(), which
 * splits it into tokens by the current spelling and paints them. The buttons, lists and tables all
 * write through insertText(). The form's own evaluator keeps the variables, used both to colour
 * their names and to parse in testFormula(), so they have to be added before a test. m_czech tells
 * which spelling the text is in at the moment, and setInternational() translates the text when
 * that changes.
 */
#include "TFormulaEditorForm.h"

#include "Formula.h"
#include "GMessags.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Push buttons in a dialog are auto-default, so Enter could click one of them; these react only
// when pressed themselves.
QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFormulaEditorForm::TFormulaEditorForm(QWidget *owner, TConnection *connection)
    : TAbstractForm(owner), m_evaluator(std::make_unique<TExpressionEvaluator>())
{
    m_evaluator->setConnection(connection);
    setObjectName(QStringLiteral("FormulaEditorForm"));
    setWindowTitle(QStringLiteral("Editor vzorců"));
    auto *root = new QVBoxLayout(this);

    auto *strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("Název vzorce"), this));
    strip->addStretch();
    m_colours = new QCheckBox(QStringLiteral("Barevná syntaxe"), this);
    m_colours->setChecked(true);
    strip->addWidget(m_colours);
    root->addLayout(strip);
    m_edit = new QTextEdit(this);
    // Pasted text loses its own formatting, so the colours come from recolour() alone.
    m_edit->setAcceptRichText(false);
    QFont bold = m_edit->font();
    bold.setBold(true);
    m_edit->setFont(bold);
    m_edit->setFixedHeight(90);
    root->addWidget(m_edit);
    // From here on recolour() can run while the lists below are still null; it needs only the
    // edit, the check box and the evaluator, which exist by now.
    connect(m_edit, &QTextEdit::textChanged, this, &TFormulaEditorForm::recolour);
    connect(m_colours, &QCheckBox::toggled, this, &TFormulaEditorForm::recolour);

    auto *middle = new QHBoxLayout;
    auto *operators = new QGroupBox(QStringLiteral("Operátory"), this);
    auto *ops = new QGridLayout(operators);
    const char *texts[] = {"=", "<>", ">", ">=", "<", "<=", "+", "-", "*", "/", "()", "SQL"};
    // Four buttons to a row: number 5, "<=", lands in row 1, column 1. The twelve fill rows 0 to
    // 2, which leaves row 3 for the conjunctions.
    for (int i = 0; i < 12; ++i) {
        const QString t = QString::fromLatin1(texts[i]);
        QPushButton *b = plainButton(t, operators);
        b->setFixedWidth(44);
        ops->addWidget(b, i / 4, i % 4);
        connect(b, &QPushButton::clicked, this, [this, t] {
            // The caret ends between the brackets, ready for the argument: offset 1 in "()",
            // offset 4 in "SQL()SQLEND", just after "SQL(".
            if (t == u"()")
                insertText(t, 1);
            else if (t == u"SQL")
                insertText(QStringLiteral("SQL()SQLEND"), 4);
            else
                insertText(t);
        });
    }
    m_conjunctions = new QListWidget(operators);
    m_conjunctions->setFixedHeight(70);
    ops->addWidget(m_conjunctions, 3, 0, 1, 4);
    // The offset is the name's length plus one: for a name of three letters the caret goes to 4,
    // inside the brackets.
    connect(m_conjunctions, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { insertText(item->text() + QStringLiteral("()"), int(item->text().size()) + 1); });
    middle->addWidget(operators);

    auto *pages = new QTabWidget(this);
    m_variables = new QTableWidget(0, 2, pages);
    m_variables->setHorizontalHeaderLabels({QStringLiteral("Název"), QStringLiteral("Popis")});
    m_functions = new QTableWidget(0, 3, pages);
    m_functions->setHorizontalHeaderLabels({QStringLiteral("Funkce"), QStringLiteral("Argumenty"), QStringLiteral("Popis")});
    for (QTableWidget *t : {m_variables, m_functions}) {
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->verticalHeader()->hide();
        t->horizontalHeader()->setStretchLastSection(true);
    }
    pages->addTab(m_variables, QStringLiteral("Proměnné"));
    pages->addTab(m_functions, QStringLiteral("Funkce"));
    middle->addWidget(pages, 1);
    root->addLayout(middle, 1);
    connect(m_variables, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { insertText(m_variables->item(row, 0)->text()); });
    // The table row is used directly as the index into FormulaFunctions(), so the table must keep
    // that order; sorting it would insert the wrong function. The caret goes one character into
    // the pattern.
    connect(m_functions, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const TFunctionDescription &f = FormulaFunctions().at(row);
        const QString name = m_czech ? f.czech : f.international;
        insertText(name + f.pattern, int(name.size()) + 1);
    });

    auto *bottom = new QHBoxLayout;
    auto *czech = new QRadioButton(QStringLiteral("česky"), this);
    auto *international = new QRadioButton(QStringLiteral("mezinárodně"), this);
    czech->setChecked(true);
    bottom->addWidget(new QLabel(QStringLiteral("Jazyk"), this));
    bottom->addWidget(czech);
    bottom->addWidget(international);
    bottom->addStretch();
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing Czech unchecks this one and arrives as false.
    connect(international, &QRadioButton::toggled, this, &TFormulaEditorForm::setInternational);
    QPushButton *test = plainButton(QStringLiteral("Test"), this);
    QPushButton *ok = plainButton(QStringLiteral("OK"), this);
    QPushButton *cancel = plainButton(QStringLiteral("Storno"), this);
    for (QPushButton *b : {test, ok, cancel})
        bottom->addWidget(b);
    root->addLayout(bottom);
    connect(test, &QPushButton::clicked, this, [this] {
        try {
            testFormula();
            InfoMsg(QStringLiteral("Výraz je korektní."));
        } catch (const TGException &e) {
            ErrorMsg(e.message());
        }
    });
    // accept() is skipped when testFormula() throws, so a faulty formula keeps the dialog open
    // with the caret where the test left it.
    connect(ok, &QPushButton::clicked, this, [this] {
        try {
            testFormula();
            accept();
        } catch (const TGException &e) {
            ErrorMsg(e.message());
        }
    });
    connect(cancel, &QPushButton::clicked, this, &TFormulaEditorForm::reject);

    // m_czech is already true, so this call only fills the lists and translates nothing.
    setInternational(false);
    resize(760, 480);
}

// Defined here because unique_ptr needs the complete evaluator type to delete it, and the header
// only declares it.
TFormulaEditorForm::~TFormulaEditorForm() = default;

bool TFormulaEditorForm::ShowFormulaEditor(QWidget *owner, TConnection *connection, QString &formula,
                                           const TExpressionEvaluator &variables)
{
    TFormulaEditorForm form(owner, connection);
    const TEvaluatorVariablesList &list = variables.getVariables();
    for (int i = 0; i < list.count(); ++i) {
        const TEvaluatorVariable &v = list.getVariable(i);
        // Added with value and field first; AddVariable() then finds the name present and only
        // adds the table row. In the opposite order the variable would be entered with an empty
        // value.
        form.m_evaluator->addVariable(v.name(), v.title(), v.getValue(), v.field());
        form.AddVariable(v.name(), v.title());
    }
    form.setFormula(formula);
    if (form.exec() != QDialog::Accepted)
        return false;
    formula = form.formula();
    return true;
}

void TFormulaEditorForm::AddVariable(const QString &name, const QString &title)
{
    // A variable already known keeps its value and field; a new one gets an empty value, enough
    // for parsing.
    if (!m_evaluator->getVariables().find(name))
        m_evaluator->addVariable(name, title, QVariant());
    const int row = m_variables->rowCount();
    m_variables->insertRow(row);
    m_variables->setItem(row, 0, new QTableWidgetItem(name));
    m_variables->item(row, 0)->setForeground(QColor(0x00, 0x80, 0x80));
    m_variables->setItem(row, 1, new QTableWidgetItem(title));
    // The new name may already stand in the formula and now has to be painted as a variable.
    recolour();
}

QString TFormulaEditorForm::formula() const { return m_edit->toPlainText(); }

void TFormulaEditorForm::setFormula(const QString &text)
{
    // Replacing the text signals a change, so the colouring follows without a call here.
    m_edit->setPlainText(text);
    m_edit->moveCursor(QTextCursor::Start);
}

void TFormulaEditorForm::testFormula()
{
    try {
        m_evaluator->setExpression(formula());
    } catch (const TEvaluatorException &e) {
        QTextCursor cursor = m_edit->textCursor();
        // The reported position may lie outside the text, where a cursor cannot be set: in a
        // formula of 10 characters, 12 becomes 10. The message below still gives the position as
        // reported.
        cursor.setPosition(std::clamp(e.position(), 0, int(formula().size())));
        m_edit->setTextCursor(cursor);
        m_edit->setFocus();
        throw TGException(QStringLiteral("Výraz je chybný. Pozice: %1\r\n%2").arg(e.position()).arg(e.message()));
    } catch (const TGException &e) {
        m_edit->setFocus();
        // This failure carries no position, so the caret stays where it was and only the focus
        // returns to the edit.
        throw TGException(QStringLiteral("Výraz nelze správně rozpoznat. Chyba: \r\n%1").arg(e.message()));
    }
}

void TFormulaEditorForm::setInternational(bool international)
{
    const bool czech = !international;
    // Called again, this overwrites the same rows: setItem() deletes the item it replaces.
    m_functions->setRowCount(int(FormulaFunctions().size()));
    for (int i = 0; i < FormulaFunctions().size(); ++i) {
        const TFunctionDescription &f = FormulaFunctions().at(i);
        auto *name = new QTableWidgetItem(czech ? f.czech : f.international);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        m_functions->setItem(i, 0, name);
        m_functions->setItem(i, 1, new QTableWidgetItem(f.pattern));
        m_functions->setItem(i, 2, new QTableWidgetItem(f.description));
    }
    m_conjunctions->clear();
    m_conjunctions->addItems(FormulaConjunctions(czech));
    // The order matters. The translation needs the old m_czech as the spelling to read from, while
    // setFormula() sets off recolour(), which must already see the new one. An unchanged spelling
    // leaves the text and the caret alone.
    if (czech != m_czech) {
        const QString translated = TranslateFormula(formula(), m_czech);
        m_czech = czech;
        setFormula(translated);
    }
}

void TFormulaEditorForm::insertText(const QString &text, int caretFromStart)
{
    QTextCursor cursor = m_edit->textCursor();
    // Taken before the insertion, which replaces the selection and moves the cursor: with 5 to 8
    // selected, "()" and offset 1 put the caret at 6. A negative offset leaves it behind the
    // inserted text.
    const int start = cursor.selectionStart();
    cursor.insertText(text);
    if (caretFromStart >= 0)
        cursor.setPosition(start + caretFromStart);
    // The cursor is a copy, so its new position reaches the edit only through this call.
    m_edit->setTextCursor(cursor);
    m_edit->setFocus();
}

void TFormulaEditorForm::recolour()
{
    if (m_colouring)
        return;
    // Changing a format also counts as a change of the text and would call recolour() again; the
    // flag and the blocked signals stop that loop.
    m_colouring = true;
    const QSignalBlocker block(m_edit);
    const QColor text = palette().color(QPalette::WindowText);
    QTextCursor all(m_edit->document());
    all.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setForeground(text);
    // The whole text goes back to the plain colour first, which clears colours of earlier tokens
    // and is all that happens with the box unticked. The format holds only a colour, so the edit's
    // bold font stays.
    all.setCharFormat(plain);
    if (m_colours->isChecked()) {
        const auto isVariable = [this](const QString &w) { return m_evaluator->getVariables().find(w) != nullptr; };
        for (const TFormulaToken &t : BuildFormulaTokens(formula(), m_czech, isVariable, text)) {
            // A separate cursor, so the user's caret and selection do not move. The end is
            // exclusive: a token from 2 to 5 colours characters 2, 3 and 4.
            QTextCursor c(m_edit->document());
            c.setPosition(t.start);
            c.setPosition(t.end, QTextCursor::KeepAnchor);
            QTextCharFormat f;
            f.setForeground(t.color);
            c.setCharFormat(f);
        }
    }
    m_colouring = false;
}
