/*
 * Collects a file name and a field list, stores them in the list's settings and runs a text import
 * into the table. The constructor builds the window, connects the signals and only then loads the
 * stored values, setting by hand the states that no signal would set. importClicked() writes the
 * settings back and calls ImportFile(), whose answer decides whether the dialog closes. The
 * settings may be null: the defaults then apply and nothing is stored.
 */
#include "TImportTextForm.h"

#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "ImportedRowChecks.h"
#include "TAbstractAppWindow.h"
#include "TBrowserServices.h"
#include "TGConfigurationContainer.h"
#include "TProgressObject.h"
#include "TTextImport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These keys name values in stored settings; under a changed key, what users saved earlier would
// no longer be found.
const QString kShowSettings = QStringLiteral("ZobrazitNastaveni");
const QString kInputFile = QStringLiteral("VstupniSoubor");
const QString kFieldList = QStringLiteral("NastaveniSloupcu");
const QString kFromFile = QStringLiteral("NacistSloupceZeSouboru");

QPlainTextEdit *readOnlyText(const QStringList &lines, QWidget *parent)
{
    auto *t = new QPlainTextEdit(lines.join(u'\n'), parent);
    t->setReadOnly(true);
    t->setFrameShape(QFrame::NoFrame);
    // Fixed at one line more than the text has, so it shows without scrolling: 7 lines get the
    // height of 8.
    t->setFixedHeight(t->fontMetrics().height() * (int(lines.size()) + 1));
    return t;
}

} // namespace

TImportTextForm::TImportTextForm(QWidget *owner, TGConfigurationContainer *settings, const QString &defaultFieldList,
                                 const QString &tableName, TBrowserScriptEvents *events)
    : TAbstractDBForm(owner), m_settings(settings), m_defaultFieldList(defaultFieldList), m_tableName(tableName),
      m_events(events)
{
    setObjectName(QStringLiteral("ImportTextForm"));
    setWindowTitle(QStringLiteral("Import seznamu z textového souboru"));
    setProperty("helpContext", 2410);
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Soubor"), this));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("E_File"));
    top->addWidget(m_file, 1);
    auto *open = new QPushButton(QStringLiteral("..."), this);
    open->setObjectName(QStringLiteral("A_OpenFile"));
    open->setAutoDefault(false);
    top->addWidget(open);
    root->addLayout(top);
    auto *buttons = new QHBoxLayout;
    m_settingsButton = new QPushButton(QStringLiteral("Nastavení sloupců ..."), this);
    m_settingsButton->setCheckable(true);
    m_settingsButton->setAutoDefault(false);
    buttons->addWidget(m_settingsButton);
    buttons->addStretch();
    m_import = new QPushButton(QStringLiteral("Importovat"), this);
    // Enter starts the import; the other buttons give up auto-default so that they cannot take it
    // over.
    m_import->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("&Zavřít"), this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setAutoDefault(false);
    buttons->addWidget(m_import);
    buttons->addWidget(close);
    root->addLayout(buttons);

    m_settingsPanel = new QGroupBox(QStringLiteral("Nastavení sloupců (pouze pro zkušené uživatele)"), this);
    auto *panel = new QGridLayout(m_settingsPanel);
    m_fromFile = new QCheckBox(QStringLiteral("Načíst nastavení sloupců z prvního řádku souboru"), m_settingsPanel);
    panel->addWidget(m_fromFile, 0, 0, 1, 3);
    m_fieldList = new QLineEdit(m_settingsPanel);
    m_fieldList->setObjectName(QStringLiteral("E_FieldList"));
    panel->addWidget(m_fieldList, 1, 0, 1, 2);
    auto *defaults = new QPushButton(QStringLiteral("Výchozí"), m_settingsPanel);
    defaults->setAutoDefault(false);
    panel->addWidget(defaults, 1, 2);
    auto *explain = new QLabel(
        QStringLiteral("Zde můžete zadat jména polí (oddělena středníkem), která jsou v textovém souboru pro import. "
                       "Pořadí polí musí přesně odpovídat formátu textového souboru. Každá položka může obsahovat:"),
        m_settingsPanel);
    explain->setWordWrap(true);
    panel->addWidget(explain, 2, 0, 1, 3);
    // The two texts stand side by side and must match line by line. The empty fourth entry is
    // there because "jmenoPole/hodnota" is explained in two lines; without it, the entries below
    // would move up against the wrong explanations.
    panel->addWidget(readOnlyText({QStringLiteral("jmenoPole"), QStringLiteral("jmenoPole=hodnota"),
                                   QStringLiteral("jmenoPole/hodnota"), QString(), QStringLiteral("jmenoPole<jmenoPole2"),
                                   QStringLiteral("#jmenoPole"), QStringLiteral("$CNT")},
                                  m_settingsPanel),
                     3, 0);
    panel->addWidget(
        readOnlyText({QStringLiteral("- Pole bude načteno z příslušného sloupce ve vstupním souboru"),
                      QStringLiteral("- Do pole bude přiřazena zadaná hodnota"),
                      QStringLiteral("- Pole bude načteno z příslušného sloupce ve vstupním souboru"),
                      QStringLiteral("  a pokud je položka v souboru prázdná, přiřadí se zadaná hodnota."),
                      QStringLiteral("- Do pole jmenoPole doplní hodnotu z pole jmenoPole2"),
                      QStringLiteral("- Do zadaného pole se přiřadí jedinečné sériové číslo"),
                      QStringLiteral("- Hodnota pole určuje, kolikrát se tento záznam naimportuje."),
                      QStringLiteral("  Pozor na jedinečnost primárního klíče!"), QString(),
                      QStringLiteral("- Pokud jméno pole není zadáno, položka v souboru se ignoruje")},
                     m_settingsPanel),
        3, 1, 1, 2);
    root->addWidget(m_settingsPanel);

    connect(open, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QString(), m_file->text(),
            QStringLiteral("Textový soubor (*.txt);;Formát CSV (*.csv);;Všechny soubory (*)"));
        // A cancelled file dialog returns an empty name, and the file chosen before stays.
        if (!file.isEmpty())
            m_file->setText(file);
    });
    connect(m_file, &QLineEdit::textChanged, this, [this](const QString &t) { m_import->setEnabled(!t.isEmpty()); });
    // With the box ticked, the field list comes from the file, so the typed one cannot be edited;
    // its text is kept.
    connect(m_fromFile, &QCheckBox::toggled, m_fieldList, &QWidget::setDisabled);
    connect(defaults, &QPushButton::clicked, this, [this] { m_fieldList->setText(m_defaultFieldList); });
    // This choice is stored at once, so it lasts even if the dialog is closed without an import;
    // the other settings wait for importClicked().
    connect(m_settingsButton, &QPushButton::toggled, this, [this](bool on) {
        if (m_settings)
            m_settings->currentSetBooleanDefault(kShowSettings, on, false);
        showSettings(on);
    });
    // A failure thrown during the import leaves importClicked() before accept(), so the dialog
    // stays open.
    connect(m_import, &QPushButton::clicked, this, [this] { runGuarded([this] { importClicked(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    const bool show = m_settings && m_settings->currentGetBooleanDefault(kShowSettings, false);
    m_file->setText(m_settings ? m_settings->currentGetStringDefault(kInputFile, {}) : QString());
    // Falls back to the default list both without settings and when the settings hold no list yet.
    m_fieldList->setText(m_settings ? m_settings->currentGetStringDefault(kFieldList, m_defaultFieldList)
                                    : m_defaultFieldList);
    m_fromFile->setChecked(!m_settings || m_settings->currentGetBooleanDefault(kFromFile, true));
    // setChecked() signals only a change: a box that starts unticked and stays so sends nothing,
    // so the field's state is set directly.
    m_fieldList->setEnabled(!m_fromFile->isChecked());
    // The same holds for the file: setting an empty name on an empty field signals nothing, and
    // the button would stay enabled.
    m_import->setEnabled(!m_file->text().isEmpty());
    m_settingsButton->setChecked(show);
    // Needed when the panel is to be hidden: the button is already unchecked, the line above
    // signals nothing, and the panel would appear with the window.
    showSettings(show);
    // Comes last, as the height depends on whether the panel is shown.
    resize(560, sizeHint().height());
}

void TImportTextForm::showSettings(bool show)
{
    m_settingsPanel->setVisible(show);
    // Lets the window shrink after the panel is hidden and grow when it appears.
    adjustSize();
}

bool TImportTextForm::ImportFile(const QString &fileName, const QString &fieldList)
{
    TConnection *connection = TBrowserServices::instance().connection();
    // Without a connection nothing is imported and no message appears; the answer is false.
    if (!connection)
        return false;
    // Declared outside the block so that the result outlives it. The block ends the import and the
    // progress window before a message box opens.
    std::optional<int> lines;
    {
        auto progress = TProgressObject::CreateProgressBar(gtr("Import"), true, true);
        progress->SetDetailLabelCaption(gtr("Import"));
        progress->Show();
        TTextImport import(*connection, m_tableName, m_events);
        lines = import.importFile(fileName, fieldList, progress.get());
    }
    // Tests whether there is a count, not its value: an empty result means the import was stopped,
    // while 0 lines is a finished import, reported as such and answered with true.
    if (!lines) {
        WarnInfoMsg(importStoppedMessage());
        return false;
    }
    InfoMsg(QStringLiteral("Import souboru proběhl v pořádku. Bylo načteno %1 záznamů.").arg(*lines));
    return true;
}

void TImportTextForm::importClicked()
{
    // Stored before the import, so the entries are kept even if it is stopped or fails. The typed
    // list is stored also when the box is ticked.
    if (m_settings) {
        m_settings->currentSetStringDefault(kInputFile, m_file->text(), {});
        m_settings->currentSetStringDefault(kFieldList, m_fieldList->text(), m_defaultFieldList);
        m_settings->currentSetBooleanDefault(kFromFile, m_fromFile->isChecked(), true);
    }
    // With "A;B" typed and the box ticked, an empty list is passed on and "A;B" waits in the
    // settings for a later import.
    if (ImportFile(m_file->text(), m_fromFile->isChecked() ? QString() : m_fieldList->text()))
        accept();
}

// The form lives only for this call, but it uses the settings and events it is given without
// owning them, so both must last until the dialog closes.
bool TImportTextForm::execute(QWidget *owner, const QString &tableName, TGConfigurationContainer *settings,
                              const QString &defaultFieldList, TBrowserScriptEvents *events)
{
    TImportTextForm form(owner, settings, defaultFieldList, tableName, events);
    return form.exec() == QDialog::Accepted;
}
