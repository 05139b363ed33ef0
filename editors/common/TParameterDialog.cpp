/*
 * Builds the common dialog frame and turns "&OK" into a finished parameter text. A derived dialog
 * puts its controls into m_body and implements storeParameters(); B_OKClick() runs that through
 * guarded(), which turns an exception into a message and a false answer. The text reaches
 * m_parameterText only after it was built and measured, just before accept(), so a failed attempt
 * changes nothing a caller can read.
 */
#include "TParameterDialog.h"

#include "EditParamsFrame.h"
#include "GMessags.h"
#include "WindowManagerHints.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kvorix::editors {

TParameterDialog::TParameterDialog(const QString &caption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(caption);
    setObjectName(QStringLiteral("MainWindow"));
    auto *column = new QVBoxLayout(this);
    m_body = new QVBoxLayout;
    column->addLayout(m_body, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Storno = new QPushButton(QStringLiteral("&Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    bottom->addWidget(B_OK);
    bottom->addWidget(B_Storno);
    column->addLayout(bottom);

    connect(B_OK, &QPushButton::clicked, this, &TParameterDialog::B_OKClick);
    connect(B_Storno, &QPushButton::clicked, this, &QDialog::reject);
}

bool TParameterDialog::guarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const ParameterFieldError &e) {
        // This exception alone names a field by its key, so the focus can be moved here and not in
        // the other handlers.
        m_binder.focus(e.key());
        ErrorMsg(e.message());
    } catch (const TGException &e) {
        ErrorMsg(e.message());
    } catch (const std::exception &e) {
        ErrorMsg(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void TParameterDialog::B_OKClick()
{
    QString text;
    // The length check sits inside the guarded work so that a text that is too long is reported
    // like any other failure. A text of exactly maxParameterTextLength characters still passes.
    const bool stored = guarded([&] {
        text = storeParameters();
        if (text.size() > maxParameterTextLength) {
            throw TGException(QStringLiteral("Parametry terminálu nelze uložit: jejich text má %1 znaků, uložit lze "
                                             "nejvýše %2 znaků.|Zkraťte nebo vymažte některé hodnoty.")
                                  .arg(text.size())
                                  .arg(maxParameterTextLength));
        }
    });
    if (!stored)
        return;
    m_parameterText = text;
    accept();
}

void TParameterDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    // A dialog hidden and shown again gets another showEvent; it then keeps the place and size it
    // has.
    m_placed = true;
    // The designed size may be less than the controls need (another font,
    // another style): never less than the layout, so nothing is cut off.
    if (QLayout *l = layout())
        l->activate();
    resize(size().expandedTo(minimumSizeHint()));
    askForBorderWithoutButtons(this);
    // The move needs the final size, so it follows the resize. With 524 x 323 on a free area of
    // 1920 x 1080 at the origin the centres are (959, 539) and (261, 161), which puts the corner
    // at (698, 378).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace kvorix::editors
