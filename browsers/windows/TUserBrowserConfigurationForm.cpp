/*
 * Edits a set of user lists held in one container, m_definitions: the left side of the window
 * picks a list, the right side shows it. m_code and m_list denote the list on show and have to
 * change together, so a rename or a move looks m_list up again. Typed text reaches the list
 * through commitEdits, which runs before a list is created, copied, loaded or saved and before the
 * window is accepted; showList goes the other way and overwrites the controls. ShowConfiguration
 * wraps this between loading and storing the definitions.
 */
#include "TUserBrowserConfigurationForm.h"

#include "GMessags.h"
#include "GTranslate.h"
#include "TAbstractAppWindow.h"
#include "TBrowserServices.h"
#include "TDateTime.h"
#include "TGConfigurationContainer.h"
#include "TUserBrowserDefinition.h"
#include "TUserBrowserParameterForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kOpenInitialDir = QStringLiteral("OpenInitialDir");
const QString kSavingDestDir = QStringLiteral("SavingDestDir");

QTreeWidget *listView(QWidget *parent, const QStringList &titles, const QList<int> &widths)
{
    auto *view = new QTreeWidget(parent);
    view->setRootIsDecorated(false);
    view->setHeaderLabels(titles);
    for (int i = 0; i < widths.size(); ++i)
        view->setColumnWidth(i, widths[i]);
    return view;
}

// Asks the services for the values afresh on each call and keeps just their names, in container
// order. SetSQL gets them together with the statement.
QStringList applicationParameterNames()
{
    auto values = TGConfigurationContainer::Create();
    TBrowserServices::instance().getUserSQLParameters(*values);
    QStringList names;
    for (int i = 0; i < values->currentGetCountOfElements(); ++i)
        names << values->currentGetNameOfElement(i);
    return names;
}

// Gives an empty string when there are no settings, when the key is unset or when the remembered
// folder no longer exists. The file dialog then picks its own starting folder.
QString existingFolder(const TGConfigurationContainer *settings, const QString &key)
{
    const QString folder = settings ? settings->currentGetStringDefault(key, {}) : QString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

} // namespace

// Both containers are kept as plain pointers and not owned, so they must outlive the form. The
// definitions are used without a check and must exist; the settings may be null, in which case no
// folders are remembered.
TUserBrowserConfigurationForm::TUserBrowserConfigurationForm(QWidget *owner, TGConfigurationContainer *definitions,
                                                             TGConfigurationContainer *settings)
    : TAbstractDBForm(owner), m_definitions(definitions), m_settings(settings)
{
    setObjectName(QStringLiteral("UserBrowserConfigurationForm"));
    setWindowTitle(QStringLiteral("Nastavení uživatelských seznamů"));
    setSizeGripEnabled(true);
    // Builds an action whose handler runs under runGuarded, so an exception from it does not
    // escape into Qt's signal delivery. An empty hint is replaced by the text without its
    // ampersand: "&OK" gets the tooltip "OK". Adding the action to the form lets its shortcut work
    // in the whole window.
    auto action = [this](const char *name, const QString &text, const QString &hint, QStyle::StandardPixmap icon,
                         auto handler) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.isEmpty() ? QString(text).remove(u'&') : hint);
        a->setIcon(style()->standardIcon(icon));
        addAction(a);
        connect(a, &QAction::triggered, this, [handler] { runGuarded(handler); });
        return a;
    };
    auto button = [](QAction *a, QWidget *parent, bool withText) {
        auto *b = new QToolButton(parent);
        b->setDefaultAction(a);
        b->setToolButtonStyle(withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        return b;
    };
    QAction *A_New = action("A_New", QStringLiteral("&Nový"), QStringLiteral("Vytvořit nový uživatelský seznam"),
                            QStyle::SP_FileIcon, [this] { newList(); });
    A_NewAsCopy = action("A_NewAsCopy", QStringLiteral("Nový z &kopie"),
                         QStringLiteral("Vytvořit nový uživatelský seznam jako kopii aktuálního seznamu"),
                         QStyle::SP_FileLinkIcon, [this] { newListAsCopy(); });
    A_Delete = action("A_Delete", QStringLiteral("&Zrušit"), QStringLiteral("Zrušit vybraný uživatelský seznam"),
                      QStyle::SP_TrashIcon, [this] { deleteList(); });
    QAction *A_ItemUp = action("A_ItemUp", QString(), QStringLiteral("Posunout seznam nahoru"), QStyle::SP_ArrowUp,
                               [this] { moveList(-1); });
    QAction *A_ItemDown = action("A_ItemDown", QString(), QStringLiteral("Posunout seznam dolů"),
                                 QStyle::SP_ArrowDown, [this] { moveList(1); });
    QAction *A_NewParameter = action("A_NewParameter", QString(), QStringLiteral("Nový parametr"),
                                     QStyle::SP_FileDialogNewFolder, [this] {
                                         QString code = QStringLiteral("parametr");
                                         // Leaving the input without confirming ends here, before
                                         // a parameter is added.
                                         if (!Input(this, QStringLiteral("Uživatelské seznamy"),
                                                    QStringLiteral("Zadejte kód nového parametru"), 0, code))
                                             return;
                                         newParameter(code);
                                     });
    QAction *A_DeleteParameter = action("A_DeleteParameter", QString(), QStringLiteral("Smazat parametr"),
                                        QStyle::SP_DialogDiscardButton, [this] { deleteParameter(); });
    QAction *A_ParamUp = action("A_ParamUp", QString(), QStringLiteral("Posunout parametr nahoru"),
                                QStyle::SP_ArrowUp, [this] { moveParameter(-1); });
    QAction *A_ParamDown = action("A_ParamDown", QString(), QStringLiteral("Posunout parametr dolů"),
                                  QStyle::SP_ArrowDown, [this] { moveParameter(1); });
    A_Save = action("A_Save", QStringLiteral("Uložit..."), QString(), QStyle::SP_DialogSaveButton, [this] {
        // updateEnabled disables this action while no list is shown; the check covers the handler
        // itself, before a folder is asked for.
        if (!m_list)
            throw TUserBrowserDefinitionException(QStringLiteral("Vyberte seznam, který chcete uložit!"));
        const QString folder =
            QFileDialog::getExistingDirectory(this, QString(), existingFolder(m_settings, kSavingDestDir));
        // An empty folder means that the selection was cancelled.
        if (!folder.isEmpty())
            saveCurrentList(folder);
    });
    QAction *A_Load = action("A_Load", QStringLiteral("Načíst..."), QString(), QStyle::SP_DialogOpenButton, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, QString(), existingFolder(m_settings, kOpenInitialDir),
            QStringLiteral("Uživatelské seznamy (*.brw);;Všechny soubory (*)"));
        if (!files.isEmpty())
            loadListFiles(files);
    });
    QAction *A_OK = action("A_OK", QStringLiteral("&OK"), QString(), QStyle::SP_DialogOkButton, [this] { accept(); });
    A_OK->setShortcut(QKeySequence(Qt::Key_F12));
    QAction *A_Cancel = action("A_Cancel", QStringLiteral("&Storno"), QString(), QStyle::SP_DialogCancelButton,
                               [this] { reject(); });
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));

    auto *root = new QVBoxLayout(this);
    auto *splitter = new QSplitter(this);
    root->addWidget(splitter, 1);

    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_listBox = new QListWidget(left);
    m_listBox->setObjectName(QStringLiteral("ListBox"));
    leftLayout->addWidget(m_listBox, 1);
    auto *listButtons = new QHBoxLayout;
    for (QAction *a : {A_New, A_NewAsCopy, A_Delete})
        listButtons->addWidget(button(a, left, true));
    leftLayout->addLayout(listButtons);
    auto *moveButtons = new QHBoxLayout;
    moveButtons->addWidget(button(A_ItemUp, left, false));
    moveButtons->addWidget(button(A_ItemDown, left, false));
    moveButtons->addStretch();
    moveButtons->addWidget(button(A_Save, left, true));
    moveButtons->addWidget(button(A_Load, left, true));
    leftLayout->addLayout(moveButtons);
    connect(m_listBox, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        runGuarded([&] {
            commitEdits();
            showList(item->text());
        });
    });

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    m_codeEdit = new QLineEdit(right);
    m_codeEdit->setObjectName(QStringLiteral("E_Code"));
    form->addRow(QStringLiteral("Kód"), m_codeEdit);
    m_captionEdit = new QLineEdit(right);
    m_captionEdit->setObjectName(QStringLiteral("E_Caption"));
    form->addRow(QStringLiteral("Nadpis"), m_captionEdit);
    m_sqlEdit = new QPlainTextEdit(right);
    m_sqlEdit->setObjectName(QStringLiteral("M_SQL"));
    // QPlainTextEdit has no editingFinished signal as QLineEdit has, so eventFilter watches for
    // the loss of focus instead.
    m_sqlEdit->installEventFilter(this);
    form->addRow(QStringLiteral("SQL"), m_sqlEdit);
    m_readOnly = new QCheckBox(QStringLiteral("Jen k prohlížení (data nelze editovat)"), right);
    form->addRow(QString(), m_readOnly);
    rightLayout->addLayout(form, 2);
    // A refused code has already been replaced by the old one in renameCurrent; the focus then
    // goes back to the field so that the user can try again. m_filling keeps the handler quiet
    // while the code itself fills the controls.
    connect(m_codeEdit, &QLineEdit::editingFinished, this, [this] {
        if (!m_filling && m_list)
            if (!runGuarded([this] { renameCurrent(m_codeEdit->text()); }))
                m_codeEdit->setFocus();
    });
    connect(m_captionEdit, &QLineEdit::editingFinished, this, [this] {
        if (!m_filling)
            TUserBrowserDefinition::SetCaption(m_list, m_captionEdit->text());
    });
    // Uses clicked and not toggled, because setChecked in showList emits toggled but not clicked.
    // The flag is written to the list at once, which is why commitEdits does not deal with it.
    connect(m_readOnly, &QCheckBox::clicked, this,
            [this](bool on) { TUserBrowserDefinition::SetReadOnly(m_list, on); });

    auto *paramsBox = new QGroupBox(QStringLiteral("Parametry"), right);
    auto *paramsLayout = new QHBoxLayout(paramsBox);
    m_params = listView(paramsBox, {QStringLiteral("Kód"), QStringLiteral("Typ"), QStringLiteral("Nadpis")},
                        {90, 80, 200});
    m_params->setObjectName(QStringLiteral("LV_Params"));
    paramsLayout->addWidget(m_params, 1);
    auto *paramButtons = new QVBoxLayout;
    for (QAction *a : {A_NewParameter, A_DeleteParameter, A_ParamUp, A_ParamDown})
        paramButtons->addWidget(button(a, paramsBox, false));
    paramButtons->addStretch();
    paramsLayout->addLayout(paramButtons);
    rightLayout->addWidget(paramsBox, 1);
    connect(m_params, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        runGuarded([&] { editParameter(m_params->indexOfTopLevelItem(item)); });
    });

    auto *appBox = new QGroupBox(QStringLiteral("Parametry aplikace"), right);
    auto *appLayout = new QVBoxLayout(appBox);
    m_appParams = listView(appBox, {QStringLiteral("Kód"), QStringLiteral("Typ"), QStringLiteral("Aktuální hodnota")},
                           {100, 80, 190});
    m_appParams->setObjectName(QStringLiteral("LV_AppParams"));
    appLayout->addWidget(m_appParams);
    rightLayout->addWidget(appBox, 1);
    // Puts the parameter's code, column 0, at the cursor of the statement, replacing a selection
    // if there is one. The editor is disabled while no list is shown, and then the double click
    // does nothing.
    connect(m_appParams, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!m_sqlEdit->isEnabled())
            return;
        m_sqlEdit->textCursor().insertText(item->text(0));
        m_sqlEdit->setFocus();
    });
    // Index 1 is the right pane, added second. It takes the extra width when the window grows,
    // while the list pane keeps its own.
    splitter->setStretchFactor(1, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(button(A_OK, this, true));
    bottom->addWidget(button(A_Cancel, this, true));
    root->addLayout(bottom);

    // The list box is filled before showList, which selects a row in it. An exception from
    // fillAppParameters leaves the constructor, so the window does not open.
    fillAppParameters();
    fillListBox();
    showList(m_definitions->currentGetCountOfElements() > 0 ? m_definitions->currentGetNameOfElement(0) : QString());
    resize(820, 560);
}

// Tries numbers from 1 and returns the first code not in use, so gaps are filled: with "Nový
// seznam 1" and "Nový seznam 3" present the result is "Nový seznam 2". The code is not reserved;
// the caller has to add the list before asking again.
QString TUserBrowserConfigurationForm::freeNewCode() const
{
    for (int n = 1;; ++n) {
        const QString code = QStringLiteral("Nový seznam %1").arg(n);
        if (m_definitions->currentIndexOf(code) < 0)
            return code;
    }
}

// Rebuilds the box in the order of the definitions, so a row number equals the index in the
// container. Clearing drops the selection, hence the search for m_code afterwards; the controls on
// the right are left alone.
void TUserBrowserConfigurationForm::fillListBox()
{
    m_listBox->clear();
    for (int i = 0; i < m_definitions->currentGetCountOfElements(); ++i)
        m_listBox->addItem(m_definitions->currentGetNameOfElement(i));
    const int at = m_definitions->currentIndexOf(m_code);
    if (at >= 0)
        m_listBox->setCurrentRow(at);
}

// Loads a list into the controls without saving what was typed there, so callers that want to keep
// the edits call commitEdits first. An empty or unknown code, or an element that is not a
// container, leaves m_list null and m_code empty.
void TUserBrowserConfigurationForm::showList(const QString &code)
{
    // Set while the controls are filled, so that the handlers do not take these values for the
    // user's edits and write them back.
    m_filling = true;
    TGConfigurationContainer *list = code.isEmpty() ? nullptr : m_definitions->currentFindElement(code);
    m_list = list && list->isContainer() ? list : nullptr;
    m_code = m_list ? code : QString();
    m_codeEdit->setText(m_code);
    m_captionEdit->setText(TUserBrowserDefinition::GetCaption(m_list));
    m_sqlEdit->setPlainText(TUserBrowserDefinition::GetSQL(m_list));
    m_readOnly->setChecked(TUserBrowserDefinition::GetReadOnly(m_list));
    const int at = m_definitions->currentIndexOf(m_code);
    if (at >= 0)
        m_listBox->setCurrentRow(at);
    else
        m_listBox->clearSelection();
    m_filling = false;
    updateEnabled();
    fillParameters();
}

// Creating and loading stay enabled, since they make sense without a current list. The moving and
// parameter actions are not switched here; their methods check for a list or an index themselves.
void TUserBrowserConfigurationForm::updateEnabled()
{
    const bool with = m_list != nullptr;
    for (QWidget *w : {static_cast<QWidget *>(m_codeEdit), static_cast<QWidget *>(m_captionEdit),
                       static_cast<QWidget *>(m_sqlEdit), static_cast<QWidget *>(m_readOnly)})
        w->setEnabled(with);
    for (QAction *a : {A_Save, A_NewAsCopy, A_Delete})
        a->setEnabled(with);
}

// Row numbers equal parameter indexes, which the edit, delete and move methods rely on. The
// default of -1, or an index past the end, leaves no row selected by this method.
void TUserBrowserConfigurationForm::fillParameters(int select)
{
    m_params->clear();
    // m_list is tested first in the condition, so without a list the parameters are not asked for
    // and the table stays empty.
    for (int i = 0; m_list && i < TUserBrowserDefinition::GetParamCount(m_list); ++i) {
        const TUserBrowserParameterDefinition p = TUserBrowserDefinition::GetParam(m_list, i);
        new QTreeWidgetItem(m_params, {p.Name, TUserBrowserDefinition::TypeName(p.Type), p.Caption});
    }
    if (select >= 0 && select < m_params->topLevelItemCount())
        m_params->setCurrentItem(m_params->topLevelItem(select));
}

// Shows the application's parameters with their present values for reference; the values are read
// once, when the window is built. An element type other than the four handled raises instead of
// showing a row without a value.
void TUserBrowserConfigurationForm::fillAppParameters()
{
    m_appParams->clear();
    auto values = TGConfigurationContainer::Create();
    TBrowserServices::instance().getUserSQLParameters(*values);
    for (int i = 0; i < values->currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer &e = *values->currentGetElement(i);
        QString type;
        QString text;
        switch (e.type()) {
        case etInteger: type = gtr("Celé číslo"); text = QString::number(e.readAsInteger()); break;
        case etFloat: type = gtr("Číslo"); text = QLocale().toString(e.readAsFloat()); break;
        case etString: type = gtr("Text"); text = e.readAsString(); break;
        case etDateTime:
            type = gtr("Datum");
            // The time part is dropped, so a moment during a day shows as that day.
            text = QLocale().toString(dateTimeToQDateTime(e.readAsDateTime()).date(), QLocale::ShortFormat);
            break;
        default:
            throw TUserBrowserDefinitionException(
                QStringLiteral("Chyba v metodě TUserBrowserConfigurationForm.LoadAppParameters"));
        }
        new QTreeWidgetItem(m_appParams, {values->currentGetNameOfElement(i), type, text});
    }
}

// Raises when the typed code is refused, and the callers rely on this to stop before their own
// work. The rename goes first: a refusal leaves caption and statement unwritten, and a success
// renews m_list, which the lines below use.
void TUserBrowserConfigurationForm::commitEdits()
{
    if (!m_list)
        return;
    if (m_codeEdit->text() != m_code)
        renameCurrent(m_codeEdit->text());
    TUserBrowserDefinition::SetCaption(m_list, m_captionEdit->text());
    // An unchanged statement is skipped, because setting it would also rebuild the parameter table
    // and lose the selected row. After a change the table is read again to show what SetSQL left
    // in the list.
    if (m_sqlEdit->toPlainText() != TUserBrowserDefinition::GetSQL(m_list)) {
        TUserBrowserDefinition::SetSQL(m_list, m_sqlEdit->toPlainText(), applicationParameterNames());
        fillParameters();
    }
}

// Writes a changed statement into the list as soon as the editor loses focus, so the parameter
// table is up to date before the user works with it. The event is passed on to the base class, so
// the editor still handles its own loss of focus.
bool TUserBrowserConfigurationForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sqlEdit && event->type() == QEvent::FocusOut && m_list && !m_filling
        && m_sqlEdit->toPlainText() != TUserBrowserDefinition::GetSQL(m_list))
        runGuarded([this] {
            TUserBrowserDefinition::SetSQL(m_list, m_sqlEdit->toPlainText(), applicationParameterNames());
            fillParameters();
        });
    return TAbstractDBForm::eventFilter(watched, event);
}

void TUserBrowserConfigurationForm::renameCurrent(const QString &code)
{
    if (!m_list || code == m_code)
        return;
    // A blank code is refused just like a taken one. The field gets the old code back before the
    // exception, otherwise the next commitEdits would try the refused text again.
    if (code.trimmed().isEmpty() || m_definitions->currentIndexOf(code) >= 0) {
        m_filling = true;
        m_codeEdit->setText(m_code);
        m_filling = false;
        throw TUserBrowserDefinitionException(QStringLiteral("Seznam se zadaným kódem již existuje. Zadejte jiný kód!"));
    }
    m_definitions->currentRenameItem(m_code, code);
    m_code = code;
    // The pointer is fetched again under the new code, so m_list does not depend on the rename
    // having kept the element in its place.
    m_list = m_definitions->currentFindElement(code);
    m_filling = true;
    m_codeEdit->setText(code);
    m_filling = false;
    fillListBox();
}

void TUserBrowserConfigurationForm::newList()
{
    // Has to come before freeNewCode: the pending edit may rename the current list to the very
    // code that would be picked, for example "Nový seznam 1".
    commitEdits();
    const QString code = freeNewCode();
    auto list = TGConfigurationContainer::Create();
    // The caption is set before the container is moved into the definitions, since the local
    // pointer is empty after that.
    TUserBrowserDefinition::SetCaption(list.get(), code);
    m_definitions->currentAddItem(code, std::move(list));
    // With m_code set first, fillListBox already selects the new row; showList then sets m_list to
    // match.
    m_code = code;
    fillListBox();
    showList(code);
}

void TUserBrowserConfigurationForm::newListAsCopy()
{
    if (!m_list)
        return;
    // The copy thus contains the text typed so far. The source is taken after this call, as a
    // rename inside it renews m_list. The caption is copied with the rest, while the code is new.
    commitEdits();
    const TGConfigurationContainer *source = m_list;
    const QString code = freeNewCode();
    auto list = TGConfigurationContainer::Create();
    source->currentCopyTo(*list, true);
    m_definitions->currentAddItem(code, std::move(list));
    m_code = code;
    fillListBox();
    showList(code);
}

// Text typed for the list is not committed, as it goes away with the list. Afterwards the first
// remaining list is shown, or empty disabled controls when none is left.
void TUserBrowserConfigurationForm::deleteList(bool ask)
{
    if (!m_list || m_definitions->currentGetCountOfElements() == 0)
        return;
    if (ask && !WarnQuestMsg(gtr("Opravdu chcete zrušit seznam %1?").arg(m_code), false))
        return;
    m_definitions->currentDeleteItem(m_code);
    // Cleared right after the deletion, before the box and the controls are refilled, so that
    // nothing reaches for the deleted element.
    m_list = nullptr;
    m_code.clear();
    fillListBox();
    showList(m_definitions->currentGetCountOfElements() > 0 ? m_definitions->currentGetNameOfElement(0) : QString());
}

// A delta of -1 moves the list one place up and 1 one place down: from index 2 to 1 or to 3. The
// target is not checked here; a false from MoveDefinition ends the method. The controls are not
// reloaded, so text being typed stays in them.
void TUserBrowserConfigurationForm::moveList(int delta)
{
    const int from = m_definitions->currentIndexOf(m_code);
    if (from < 0 || !TUserBrowserDefinition::MoveDefinition(*m_definitions, from, from + delta))
        return;
    m_list = m_definitions->currentFindElement(m_code);
    fillListBox();
    m_listBox->setFocus();
}

void TUserBrowserConfigurationForm::editParameter(int index)
{
    if (!m_list || index < 0 || index >= TUserBrowserDefinition::GetParamCount(m_list))
        return;
    // The dialog works on a copy, which SetParam writes back after OK; Storno leaves the list as
    // it was.
    TUserBrowserParameterDefinition p = TUserBrowserDefinition::GetParam(m_list, index);
    if (TUserBrowserParameterForm::EditParameter(this, p, TUserBrowserDefinition::GetCaption(m_list))) {
        TUserBrowserDefinition::SetParam(m_list, index, p);
        fillParameters(index);
    }
}

void TUserBrowserConfigurationForm::newParameter(const QString &code, bool edit)
{
    if (!m_list)
        return;
    if (code.trimmed().isEmpty())
        throw TUserBrowserDefinitionException(QStringLiteral("Kód parametru musí být zadán!"));
    // The parameter is in the list before its dialog opens, so leaving the dialog with Storno
    // keeps it there with its initial settings.
    const int index = TUserBrowserDefinition::AddParameter(m_list, code);
    fillParameters(index);
    if (edit)
        editParameter(index);
}

void TUserBrowserConfigurationForm::deleteParameter(bool ask)
{
    // Without a current row the index is -1 and the method ends.
    const int index = m_params->indexOfTopLevelItem(m_params->currentItem());
    if (!m_list || index < 0)
        return;
    if (ask && !QuestMsg(gtr("Opravdu chcete smazat parametr \"%1\"?")
                             .arg(TUserBrowserDefinition::GetParamName(m_list, index)),
                         false))
        return;
    TUserBrowserDefinition::DeleteParam(m_list, index);
    // Selects the parameter that moved into the freed place, or the new last one. Of three
    // parameters, deleting index 0 selects 0 and deleting index 2 selects 1; deleting the only one
    // gives -1, no selection.
    fillParameters(std::min(index, TUserBrowserDefinition::GetParamCount(m_list) - 1));
}

void TUserBrowserConfigurationForm::moveParameter(int delta)
{
    const int index = m_params->indexOfTopLevelItem(m_params->currentItem());
    // The selection follows the parameter to its new index, so repeated clicks keep moving the
    // same one.
    if (m_list && index >= 0 && TUserBrowserDefinition::MoveParam(m_list, index, index + delta))
        fillParameters(index + delta);
}

bool TUserBrowserConfigurationForm::saveCurrentList(const QString &folder)
{
    if (!m_list)
        throw TUserBrowserDefinitionException(QStringLiteral("Vyberte seznam, který chcete uložit!"));
    // Comes before the file name is put together, because a pending rename changes m_code. The
    // file gets the list as edited in the window, whether or not the window is later closed with
    // OK.
    commitEdits();
    // The folder is remembered even when the user then declines to overwrite the file.
    if (m_settings)
        m_settings->currentSetStringDefault(kSavingDestDir, folder, {});
    const QString file = QDir(folder).filePath(m_code + QStringLiteral(".brw"));
    if (QFileInfo::exists(file)
        && !QuestMsg(gtr("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?").arg(file), false))
        return false;
    m_list->saveToFile(file);
    return true;
}

void TUserBrowserConfigurationForm::loadListFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    // Edits are written first because showList at the end reloads the controls, and a loaded file
    // may replace the current list itself. The code is remembered after this, so a rename is taken
    // into account.
    commitEdits();
    if (m_settings)
        m_settings->currentSetStringDefault(kOpenInitialDir, QFileInfo(files.first()).absolutePath(), {});
    const QString current = m_code;
    for (const QString &file : files) {
        auto loaded = TGConfigurationContainer::Create();
        // The file is read before the definitions are touched, so a read that raises leaves no
        // empty list behind for it.
        loaded->loadFromFile(file);
        // Cuts off just the last extension: "a.b.brw" gives the code "a.b". A second file with the
        // same base name therefore meets the list made from the first and asks about replacing it.
        const QString code = QFileInfo(file).completeBaseName();
        TGConfigurationContainer *list = m_definitions->currentFindElement(code);
        if (list) {
            if (!QuestMsg(gtr("Seznam se zadaným kódem již existuje! Chcete jej nahradit?"), false))
                continue;
        } else {
            m_definitions->currentAddItem(code, TGConfigurationContainer::Create());
            list = m_definitions->currentFindElement(code);
        }
        loaded->currentCopyTo(*list, true);
    }
    fillListBox();
    showList(current);
}

// A refused code keeps the window open, so the definitions are not stored with half of the edits
// missing.
void TUserBrowserConfigurationForm::accept()
{
    if (runGuarded([this] { commitEdits(); }))
        TAbstractDBForm::accept();
}

bool TUserBrowserConfigurationForm::ShowConfiguration(QWidget *mainWindow, TGConfigurationContainer *settings)
{
    TBrowserServices &s = TBrowserServices::instance();
    // Declared before the form, which keeps a plain pointer to it, so the container is destroyed
    // after the form. The settings are not part of this copy: folders remembered during the
    // session stay changed even after Storno.
    auto definitions = TUserBrowserDefinition::LoadDefinitions(s.connection(), s.applicationID());
    TUserBrowserConfigurationForm form(mainWindow, definitions.get(), settings);
    if (form.exec() != QDialog::Accepted)
        return false;
    TUserBrowserDefinition::StoreDefinitions(s.connection(), s.applicationID(), *definitions);
    return true;
}
