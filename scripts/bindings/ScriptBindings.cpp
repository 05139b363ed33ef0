/*
 * Fills the global script unit with the functions of the binding modules and gives the script
 * engine its dialogs. The first call of registerScriptBindings makes the modules one after
 * another, each adding its part to the same unit, and then installs the dialogs if the program has
 * widgets. From then on a script's MessageDlg ends up in messageDialog, which builds a message box
 * from the bits and answers a modal result.
 */
#include "ScriptBindings.h"

#include "GMessags.h"
#include "GTranslate.h"
#include "TDBUtilsRTTIModule.h"
#include "TFormatFcRTTIModule.h"
#include "TGDatUtilRTTIModule.h"
#include "TGEventParametersRTTIModule.h"
#include "TGMessagsRTTIModule.h"
#include "TGNumbersRTTIModule.h"
#include "TGStrUtilRTTIModule.h"
#include "TGUtilsRTTIModule.h"
#include "TPrgrssRTTIModule.h"
#include "TPublicvariablesRTTIModule.h"
#include "TScriptEngine.h"
#include "TScriptUnit.h"
#include "TSplashRTTIModule.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace {

// MessageDlg: the platform's dialog types (warning, error, information,
// confirmation, custom) and buttons (mbYes, mbNo, mbOK, mbCancel, mbAbort,
// mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp as bits); the
// modal result of the pressed button.
int messageDialog(const QString &text, int dialogType, int buttons)
{
    static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                              QMessageBox::Question, QMessageBox::NoIcon};
    // This table and the results below are both indexed by the button's bit, so they must keep the
    // same order and length as the loop's 11 bits. A buttons value of 3 has bits 0 and 1 set and
    // gives Yes and No.
    static const QMessageBox::StandardButton standard[] = {
        QMessageBox::Yes,   QMessageBox::No,     QMessageBox::Ok,       QMessageBox::Cancel,
        QMessageBox::Abort, QMessageBox::Retry,  QMessageBox::Ignore,   QMessageBox::NoButton,
        QMessageBox::NoToAll, QMessageBox::YesToAll, QMessageBox::Help};
    static const int results[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, 8, 9, 10, 0};
    QMessageBox box(dialogType >= 0 && dialogType < 5 ? icons[dialogType] : QMessageBox::NoIcon,
                    QApplication::applicationDisplayName(), PrepareMsgText(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    std::vector<std::pair<QAbstractButton *, int>> added;
    for (int bit = 0; bit < 11; ++bit) {
        if (!(buttons & (1 << bit)))
            continue;
        // The "all" button has no standard counterpart in Qt; NoButton marks its place in the
        // table and a button with its own caption is made instead.
        QAbstractButton *b = standard[bit] == QMessageBox::NoButton
            ? box.addButton(gtr("Vše"), QMessageBox::AcceptRole)
            : box.addButton(standard[bit]);
        added.emplace_back(b, results[bit]);
    }
    // With no known bit set the box still gets an OK button, answering mrOk.
    if (added.empty())
        added.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
    box.exec();
    for (const auto &[button, result] : added)
        if (box.clickedButton() == button)
            return result;
    // Reached when none of the added buttons counts as the clicked one.
    return mrCancel;
}

void installDialogs()
{
    TScriptEngine::Dialogs d;
    d.showMessage = [](const QString &text) { InfoMsg(text); };
    d.inputQuery = [](const QString &caption, const QString &prompt, QString &value) {
        return Input(nullptr, caption, prompt, 0, value);
    };
    d.messageDlg = messageDialog;
    TScriptEngine::setDefaultDialogs(d);
}

} // namespace

void registerScriptBindings()
{
    // A local static is initialised by the first call alone, so later calls skip the whole
    // registration.
    static const bool registered = [] {
        TScriptUnit &unit = TScriptUnit::global();
        // Each module registers what it publishes when it is made.
        TSplashRTTIModule splash(unit);
        TPrgrssRTTIModule progress(unit);
        TDBUtilsRTTIModule database(unit);
        TGMessagsRTTIModule messages(unit);
        TGUtilsRTTIModule utils(unit);
        TGStrUtilRTTIModule strings(unit);
        TGNumbersRTTIModule numbers(unit);
        TGDatUtilRTTIModule dates(unit);
        TFormatFcRTTIModule formats(unit);
        TGEventParametersRTTIModule eventParameters(unit);
        TPublicvariablesRTTIModule publicVariables(unit);
        // Widget dialogs need a QApplication; with a plain QCoreApplication, or none yet, the cast
        // gives null and the engine keeps the dialogs it has. Since this runs once, the
        // application object must exist before the first call.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            installDialogs();
        return true;
    }();
    (void)registered;
}
