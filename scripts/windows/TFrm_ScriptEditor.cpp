/*
 * Edits one script on working copies taken from the session in the constructor. The dialogs change
 * the copy at once, while the source text lives in the editor widget until storeText writes it
 * back, which Run and Save both do first. Each change goes through setModified, which enables Save
 * and refreshes the status bar. Save copies the script and description to the session and accepts;
 * the other ways of closing end in reject, which asks before it drops changes.
 */
#include "TFrm_ScriptEditor.h"

#include "ContainerValueText.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "ScriptLibraryOutline.h"
#include "ScriptPictures.h"
#include "ScriptSourceEdit.h"
#include "ScriptUserVariables.h"
#include "ShowError.h"
#include "TFrm_VariableDefinitions.h"
#include "TScriptManager.h"
#include "TScriptPropertiesDialogForm.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kLastChange = QStringLiteral("LastChangeDateTime");

} // namespace

// The first status panel: the lock picture of a locked script and, behind it,
// "Modifikováno" while the script is modified.
class ModifiedPanel : public QWidget {
public:
    explicit ModifiedPanel(QWidget *parent) : QWidget(parent) { setFixedWidth(100); }
    // updateStatus sets both flags and then calls update(); setting them alone repaints nothing.
    bool locked = false;
    bool modified = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        int x = 2;
        if (locked) {
            // Created at the first painting of a locked script, because a QPixmap needs the
            // running GUI application.
            static const QPixmap lock = lockPicture();
            p.drawPixmap(x, (height() - 16) / 2, lock);
            // The text moves right by the width of the picture, so it starts at 4 without the lock
            // and at 20 with it.
            x += 16;
        }
        if (modified)
            p.drawText(QRect(x + 2, 0, width() - x - 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("Modifikováno"));
    }
};

TFrm_ScriptEditor::TFrm_ScriptEditor(QWidget *owner, TScriptEditSession &session, TScriptManager *manager)
    : TAbstractForm(owner, Qt::Window), m_session(session), m_manager(manager),
      m_script(TGConfigurationContainer::Create()), m_userValues(TGConfigurationContainer::Create()),
      m_description(session.description)
{
    TWaitCursor wait;
    setObjectName(QStringLiteral("Frm_ScriptEditor"));
    setWindowTitle(session.name + QStringLiteral(" - ") + session.category);
    setProperty("helpContext", 5110);
    resize(900, 600);
    // Without a session script the working copy stays as Create made it, and Save later has no
    // container to copy to.
    if (session.script)
        session.script->currentCopyTo(*m_script, true);
    if (session.userValues)
        session.userValues->currentCopyTo(*m_userValues, true);

    auto makeAction = [this](const QString &text, const QString &hint, const QKeySequence &key, auto slot) {
        auto *a = new QAction(text, this);
        // Without a hint the tool tip is the action's text less its mnemonic sign.
        a->setToolTip(hint.isEmpty() ? QString(text).remove(u'&') : hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        // Added to the form itself, the shortcut works whichever child has the focus.
        addAction(a);
        return a;
    };
    A_Run = makeAction(QStringLiteral("Provést skript"), {}, QKeySequence(Qt::Key_F9), &TFrm_ScriptEditor::A_RunExecute);
    A_UserVariables = makeAction(QStringLiteral("Uživatelské proměnné"), {}, {},
                                 &TFrm_ScriptEditor::A_UserVariablesExecute);
    A_Properties = makeAction(QStringLiteral("Vlasnosti skriptu"), {}, {}, &TFrm_ScriptEditor::A_PropertiesExecute);
    A_Password = makeAction(QStringLiteral("Uzamknout skript na heslo"), {}, {}, &TFrm_ScriptEditor::A_PasswordExecute);
    A_Save = makeAction(QStringLiteral("&Uložit"), QStringLiteral("Uložit skrpit a uzavřít formulář"),
                        QKeySequence(Qt::Key_F12), &TFrm_ScriptEditor::A_SaveExecute);
    A_Cancel = makeAction(QStringLiteral("&Storno"), QStringLiteral("Uzavřít formulář bez uložení"), {},
                          &TFrm_ScriptEditor::A_CancelExecute);

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addActions({A_Run, A_UserVariables, A_Properties, A_Password});
    toolBar->addSeparator();
    toolBar->addActions({A_Save, A_Cancel});

    Editor = new ScriptSourceEdit(this);
    Editor->setObjectName(QStringLiteral("SourceEditor"));
    LibraryTree = new QTreeWidget(this);
    LibraryTree->setObjectName(QStringLiteral("LibraryTree"));
    LibraryTree->setHeaderHidden(true);
    LibraryTree->setMinimumWidth(50);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->addWidget(Editor);
    Splitter->addWidget(LibraryTree);
    Splitter->setChildrenCollapsible(false);
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    m_panel1 = new ModifiedPanel(StatusBar);
    StatusPanel2 = new QLabel(StatusBar);
    StatusPanel2->setMinimumWidth(50);
    StatusBar->addWidget(m_panel1);
    StatusBar->addWidget(StatusPanel2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(Splitter, 1);
    layout->addWidget(StatusBar);

    fillLibraryTree();
    // Opens the top-level nodes, so that their direct children show.
    LibraryTree->expandToDepth(0);
    connect(LibraryTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Nodes without an insert text, such as mere headings, do nothing here beyond the tree's
        // own reaction.
        const QString text = item->data(0, Qt::UserRole).toString();
        if (!text.isEmpty())
            Editor->insertAtCursor(text);
    });

    Editor->setPlainText(TScriptManager::LoadSourceCode(*m_script));
    // Connected after the text is loaded; otherwise loading would already mark the script as
    // modified.
    connect(Editor->document(), &QTextDocument::contentsChanged, this, &TFrm_ScriptEditor::setModified);
    // 0 stands for a script without a stored time, and the panel then stays empty.
    if (const TDateTime changed = m_script->currentGetDateTimeDefault(kLastChange, 0); changed != 0)
        StatusPanel2->setText(QStringLiteral("Naposledy změněno: %1").arg(formatDateTime(changed)));
    updateStatus();
}

TFrm_ScriptEditor::~TFrm_ScriptEditor() = default;

void TFrm_ScriptEditor::fillLibraryTree()
{
    // A std::function, because the lambda calls itself for the children. The insert text goes
    // under Qt::UserRole, where the double-click handler looks for it.
    std::function<void(QTreeWidgetItem *, const TScriptOutlineNode &)> add = [&](QTreeWidgetItem *item,
                                                                                 const TScriptOutlineNode &node) {
        item->setText(0, node.text);
        item->setToolTip(0, node.hint);
        item->setData(0, Qt::UserRole, node.insertText);
        for (const TScriptOutlineNode &child : node.children)
            add(new QTreeWidgetItem(item), child);
    };
    for (const TScriptOutlineNode &top : scriptLibraryOutline(m_manager->engine()))
        add(new QTreeWidgetItem(LibraryTree), top);
}

void TFrm_ScriptEditor::setModified()
{
    m_modified = true;
    updateStatus();
}

// Must be called after every change of the lock or of m_modified, since the panel and the Save
// action hold their own copies of that state.
void TFrm_ScriptEditor::updateStatus()
{
    m_panel1->locked = TScriptManager::IsLocked(*m_script);
    m_panel1->modified = m_modified;
    m_panel1->update();
    A_Save->setEnabled(m_modified);
}

// Writes to the working copy, not to the session. Running a script also sets a new change time
// there, but leaves m_modified as it was.
void TFrm_ScriptEditor::storeText()
{
    TScriptManager::StoreSourceCode(*m_script, Editor->toPlainText());
    m_script->currentSetDateTime(kLastChange, Now(), true);
}

void TFrm_ScriptEditor::A_RunExecute()
{
    storeText();
    // The manager gets the form's copies, so unsaved text and definitions take part in the run
    // while the session's script stays untouched.
    runHandler([this] { m_manager->RunScriptFromContainers(m_script.get(), m_userValues.get()); });
}

void TFrm_ScriptEditor::A_UserVariablesExecute()
{
    TFrm_VariableDefinitions dialog(this, *m_script->currentChildContainer(kVariableDefinitions, true));
    // The result of exec is not needed: the dialog changes the working copy in place, and
    // modified() tells whether it did.
    dialog.exec();
    if (dialog.modified())
        setModified();
}

void TFrm_ScriptEditor::A_PropertiesExecute()
{
    TScriptPropertiesDialogForm dialog(this, m_description, *m_script);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The description is kept beside the container, so it is taken over separately here and again
    // in Save.
    m_description = dialog.description();
    setModified();
}

void TFrm_ScriptEditor::A_PasswordExecute()
{
    QString password = m_session.password;
    if (!InputPassword(this, QStringLiteral("Heslo"), QStringLiteral("Zadejte heslo:"), 0, u'*', password))
        return;
    runHandler([&] {
        // StorePassword comes first: if it throws, runHandler shows the message and neither the
        // session's password nor the modified flag changes. setModified also refreshes the lock
        // picture.
        TScriptManager::StorePassword(*m_script, password);
        m_session.password = password;
        setModified();
    });
}

void TFrm_ScriptEditor::A_SaveExecute()
{
    if (!m_modified)
        return;
    // The text must be in the working copy before that is copied to the session, or the session
    // would get the old source.
    storeText();
    if (m_session.script)
        m_script->currentCopyTo(*m_session.script, true);
    m_session.description = m_description;
    // Set before accept, so that a reject arriving while the form closes does not ask again.
    m_closing = true;
    accept();
}

bool TFrm_ScriptEditor::mayDropChanges()
{
    return !m_modified || WarnQuestMsg(QStringLiteral("Opravdu si přejete zrušit provedené změny ve skriptu?"), false);
}

void TFrm_ScriptEditor::A_CancelExecute()
{
    reject();
}

// When the user declines, the base method is not called and the form stays open. Once the answer
// is yes, m_closing keeps a second call from repeating the question.
void TFrm_ScriptEditor::reject()
{
    if (m_closing || mayDropChanges()) {
        m_closing = true;
        TAbstractForm::reject();
    }
}
