/*
 * Builds the program's about dialog and opens its two links. The constructor does all the work: it
 * sets the window up, stacks the name, the versions, the links and the close button in one
 * vertical layout, and fixes the size last. A link label hands itself to a handler when the mouse
 * is released on it, and the handler opens whatever text the label shows. The texts of the links
 * are therefore the data the handlers work on, not just decoration.
 */
#include "TOAplikaciForm.h"

#include "DatabaseLibraryVersion.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "HelpPages.h"
#include "TAbstractDataModule.h"
#include "TConnection.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QColor kBlue(0, 64, 128);

// The font and the palette are copied, changed and set again, because QWidget gives them out as
// const references.
QLabel *label(QWidget *parent, const char *name, const QString &text, bool bold, const QColor &color)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// A label that opens its text on a click.
class TLinkLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Gets the label itself as the sender; while it is empty, a release does nothing more than
    // QLabel's own handling.
    std::function<void(QObject *)> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (clicked)
            clicked(this);
    }
};

} // namespace

// Shown as the link's text and opened as it stands, so it must stay a complete URL with its
// scheme.
QString TOAplikaciForm::webAddress()
{
    return QStringLiteral("https://www.kvorix.example");
}

// A bare address without a scheme: IvokeSMTPClient puts "mailto:" in front of it.
QString TOAplikaciForm::mailAddress()
{
    return QStringLiteral("podpora@kvorix.example");
}

TOAplikaciForm::TOAplikaciForm(QWidget *owner)
    : TAbstractForm(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("OAplikaciForm"));
    setWindowTitle(gtr("Informace o aplikaci ..."));
    setHelpContext(this, 10030);
    QFont tahoma(QStringLiteral("Tahoma"));
    // Set before the labels are made, since they start from the font of their parent.
    setFont(tahoma);

    auto *layout = new QVBoxLayout(this);
    TypProgramu = label(this, "TypProgramu", QStringLiteral("Kvorix"), true, kBlue);
    QFont big = TypProgramu->font();
    // Six points above the label's own size, so 9 points become 15.
    big.setPointSize(big.pointSize() + 6);
    TypProgramu->setFont(big);
    TypProgramu->setAlignment(Qt::AlignCenter);
    ProgramLabel = label(this, "ProgramLabel",
                         gtr("verze") + u' ' + getVersionInfoValue(QStringLiteral("FileVersion")), true, kBlue);
    ProgramLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(TypProgramu);
    layout->addWidget(ProgramLabel);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);

    auto *grid = new QGridLayout;
    grid->addWidget(label(this, "L_Qt", gtr("Verze Qt"), false, Qt::gray), 0, 0);
    L_Qt_Version = label(this, "L_Qt_Version", QString::fromLatin1(qVersion()), true, kBlue);
    grid->addWidget(L_Qt_Version, 0, 1);
    grid->addWidget(label(this, "L_ADO", gtr("Verze databázové knihovny"), false, Qt::gray), 1, 0);
    // Without a data module a null connection is passed, and the version stays empty.
    L_ADO_Version = label(this, "L_ADO_Version",
                          databaseLibraryVersion(AbstractDataModule ? &AbstractDataModule->connection() : nullptr),
                          true, kBlue);
    grid->addWidget(L_ADO_Version, 1, 1);
    layout->addLayout(grid);

    auto link = [this](const char *name, const QString &text, void (TOAplikaciForm::*handler)(QObject *)) {
        auto *l = new TLinkLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setCursor(Qt::PointingHandCursor);
        l->setAlignment(Qt::AlignCenter);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, kBlue);
        l->setPalette(pal);
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
        // Captures by value, since the handler parameter is gone when the label is clicked. The
        // label is a child of the form, so the captured form outlives it.
        l->clicked = [this, handler](QObject *sender) { (this->*handler)(sender); };
        return l;
    };
    L_WWW = link("L_WWW", webAddress(), &TOAplikaciForm::InvokeWWWBrowser);
    L_Email = link("L_Email", mailAddress(), &TOAplikaciForm::IvokeSMTPClient);
    layout->addWidget(L_WWW);
    layout->addWidget(L_Email);

    B_Close = new QPushButton(gtr("Uzavřít formulář"), this);
    B_Close->setObjectName(QStringLiteral("B_Close"));
    B_Close->setDefault(true);
    B_Close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(B_Close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(B_Close, 0, Qt::AlignCenter);
    // Must follow the last addWidget, because the size hint counts only what the layout already
    // holds. The width is at least 320 and the height stays as hinted: 250 x 300 becomes 320 x
    // 300.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void TOAplikaciForm::InvokeWWWBrowser(QObject *sender)
{
    // TLinkLabel has no Q_OBJECT of its own, so the cast goes to QLabel; a null sender or another
    // object is ignored.
    if (auto *l = qobject_cast<QLabel *>(sender))
        QDesktopServices::openUrl(QUrl(l->text()));
}

void TOAplikaciForm::IvokeSMTPClient(QObject *sender)
{
    if (auto *l = qobject_cast<QLabel *>(sender))
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + l->text()));
}
