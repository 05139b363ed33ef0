/*
 * Edits the processed firm in a dialog that works on copies: the texts live in the line edits and
 * the logo in m_picture. Only A_OKExecute writes them into the caller's firm, so Storno has
 * nothing to undo. editProcessedFirm runs the dialog and stores the firm to the database after an
 * OK. The work hangs on actions, which the buttons, the logo's context menu and a double click on
 * the logo all trigger.
 */
#include "QorProcessedFirmForm.h"
#include "UserFileReading.h"

#include "GMessags.h"
#include "QorProcessedFirm.h"
#include "WindowTitle.h"

#include <QAction>
#include <QEvent>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The owner deletes the action. The name set here matters beyond lookup, because button() derives
// the button's name from it.
QAction *firmAction(QObject *owner, const char *name, const QString &caption, const QString &hint)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
}

QPushButton *button(QWidget *owner, QAction *a)
{
    auto *b = new QPushButton(a->text(), owner);
    // The leading letter is replaced: A_OK gives B_OK.
    b->setObjectName(QStringLiteral("B") + a->objectName().mid(1));
    b->setToolTip(a->toolTip());
    // The click goes through the action, so both ways run the same slot. Text and tool tip are
    // copied once; a later change of the action does not reach the button.
    QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
    return b;
}

// The kind tag of a picture file, by its format.
QByteArray kindOfFormat(const QByteArray &format)
{
    // Compared in upper case, as QImageReader reports formats in lower case: "jpeg" and "jpg" both
    // become "JPG", "png" becomes "PNG". Any other format gives an empty tag, which
    // A_LoadLogoExecute refuses.
    const QByteArray f = format.toUpper();
    if (f == "JPEG" || f == "JPG")
        return "JPG";
    if (f == "BMP" || f == "GIF" || f == "PNG" || f == "ICO")
        return f;
    return {};
}

} // namespace

// m_firm refers to the caller's object, which must outlive the form; m_picture starts as a copy of
// its logo.
TProcessedFirmForm::TProcessedFirmForm(QWidget *owner, TProcessedFirm &firm)
    : TAbstractForm(owner), m_firm(firm), m_picture(firm.logo)
{
    setObjectName(QStringLiteral("ProcessedFirmForm"));
    setWindowTitle(QStringLiteral("Údaje zpracovávané firmy"));
    setProperty("helpContext", 1090);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *grid = new QGridLayout;
    auto *heading = new QLabel(QStringLiteral("Zpracovávaná firma"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    grid->addWidget(heading, 0, 0, 1, 2);
    // Row 0 holds the heading. The lambda captures the counter by reference and moves it on, so
    // the thirteen edits take rows 1 to 13 and the logo's label and picture rows 14 and 15.
    int row = 1;
    auto edit = [&](const char *name, const QString &label, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        auto *l = new QLabel(label, this);
        // The buddy also matters to adjustControlAccordingToDBRights, where a label follows the
        // control it belongs to.
        l->setBuddy(e);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        ++row;
        return e;
    };
    EditNazevFirmy1 = edit("EditNazevFirmy1", QStringLiteral("Název (1. řádek)"), firm.nazev1);
    EditNazevFirmy2 = edit("EditNazevFirmy2", QStringLiteral("Název (2. řádek)"), firm.nazev2);
    EditUlice = edit("EditUlice", QStringLiteral("Ulice"), firm.ulice);
    EditMesto = edit("EditMesto", QStringLiteral("Město"), firm.mesto);
    EditPSC = edit("EditPSC", QStringLiteral("PSČ"), firm.psc);
    EditRegistraceUSoudu = edit("EditRegistraceUSoudu", QStringLiteral("Reg. u soudu"), firm.registraceUSoudu);
    EditTelefon = edit("EditTelefon", QStringLiteral("Telefon"), firm.telefon);
    EditFax = edit("EditFax", QStringLiteral("Fax"), firm.fax);
    EditEMail = edit("EditEMail", QStringLiteral("e-mail"), firm.eMail);
    EditWWW = edit("EditWWW", QStringLiteral("www"), firm.www);
    EditKontaktniOsoba = edit("EditKontaktniOsoba", QStringLiteral("Kontaktní osoba"), firm.kontaktniOsoba);
    EditICO = edit("EditICO", QStringLiteral("IČO"), firm.ico);
    EditDIC = edit("EditDIC", QStringLiteral("DIČ "), firm.dic);

    A_OK = firmAction(this, "A_OK", QStringLiteral("&OK"), QStringLiteral("Uložit nastavené údaje firmy a zavřít formulář"));
    A_Cancel = firmAction(this, "A_Cancel", QStringLiteral("&Storno"),
                      QStringLiteral("Zrušit provedené změny a zavřít formulář"));
    A_LoadLogo = firmAction(this, "A_LoadLogo", QStringLiteral("&Nahrát logo"),
                        QStringLiteral("Nahrát logo zpracovávané firmy"));
    A_ClearLogo = firmAction(this, "A_ClearLogo", QStringLiteral("&Zrušit logo"),
                         QStringLiteral("Zrušit logo zpracovávané firmy"));
    connect(A_OK, &QAction::triggered, this, &TProcessedFirmForm::A_OKExecute);
    connect(A_Cancel, &QAction::triggered, this, &TProcessedFirmForm::A_CancelExecute);
    // The error is caught and shown here, because an exception must not pass through Qt's signal
    // delivery. A double click on the logo is covered too, as it triggers this action.
    connect(A_LoadLogo, &QAction::triggered, this, [this] {
        try {
            A_LoadLogoExecute();
        } catch (const TGException &e) {
            ErrorMsg(e.message());
        }
    });
    connect(A_ClearLogo, &QAction::triggered, this, &TProcessedFirmForm::A_ClearLogoExecute);

    auto *logoLabel = new QLabel(QStringLiteral("Logo firmy (poměr 2:1)"), this);
    ImageLogo = new QLabel(this);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    ImageLogo->setToolTip(QStringLiteral("Logo firmy v poměru 2:1"));
    ImageLogo->setFixedSize(240, 120);
    ImageLogo->setFrameShape(QFrame::Box);
    ImageLogo->setAlignment(Qt::AlignCenter);
    // With this policy Qt builds the context menu from the actions added to the label, so these
    // two need no button.
    ImageLogo->setContextMenuPolicy(Qt::ActionsContextMenu);
    ImageLogo->addAction(A_LoadLogo);
    ImageLogo->addAction(A_ClearLogo);
    // QLabel has no signal for a double click, so eventFilter watches for it.
    ImageLogo->installEventFilter(this);
    grid->addWidget(logoLabel, row++, 0, 1, 2);
    grid->addWidget(ImageLogo, row++, 0, 1, 2, Qt::AlignHCenter);

    // Kept as a replaceable function, so that a file can be supplied without opening the dialog.
    choosePictureFile = [this] {
        return QFileDialog::getOpenFileName(this, A_LoadLogo->toolTip(), QString(),
                                            QStringLiteral("Obrázky (*.png *.jpg *.jpeg *.bmp *.gif *.ico)"));
    };

    QPushButton *ok = button(this, A_OK);
    ok->setDefault(true);
    QPushButton *cancel = button(this, A_Cancel);
    cancel->setShortcut(Qt::Key_Escape);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Needs ImageLogo with its fixed size already set, since the picture is scaled to that size.
    showPicture();
    EditNazevFirmy1->setFocus();
    fitWindowTitle(this);
}

void TProcessedFirmForm::showPicture()
{
    // An empty or unreadable picture gives a null image and clears the label. Others are scaled
    // into 240 x 120 with their ratio kept: 600 x 300 fills it, 300 x 300 becomes 120 x 120.
    const QImage image = pictureImage(m_picture);
    if (image.isNull())
        ImageLogo->clear();
    else
        ImageLogo->setPixmap(QPixmap::fromImage(image).scaled(ImageLogo->size(), Qt::KeepAspectRatio,
                                                              Qt::SmoothTransformation));
}

void TProcessedFirmForm::A_OKExecute()
{
    m_firm.nazev1 = EditNazevFirmy1->text();
    m_firm.nazev2 = EditNazevFirmy2->text();
    m_firm.ulice = EditUlice->text();
    m_firm.mesto = EditMesto->text();
    m_firm.psc = EditPSC->text();
    m_firm.registraceUSoudu = EditRegistraceUSoudu->text();
    m_firm.telefon = EditTelefon->text();
    m_firm.fax = EditFax->text();
    m_firm.eMail = EditEMail->text();
    m_firm.www = EditWWW->text();
    m_firm.kontaktniOsoba = EditKontaktniOsoba->text();
    m_firm.ico = EditICO->text();
    m_firm.dic = EditDIC->text();
    // The logo is written even when it was not touched, and an emptied m_picture removes it from
    // the firm.
    m_firm.logo = m_picture;
    accept();
}

void TProcessedFirmForm::A_CancelExecute()
{
    reject();
}

void TProcessedFirmForm::A_LoadLogoExecute()
{
    // An unset function counts like a cancelled choice: the logo stays as it is.
    const QString fileName = choosePictureFile ? choosePictureFile() : QString();
    if (fileName.isEmpty())
        return;
    QByteArray bytes;
    try {
        bytes = readUserFile(fileName);
    } catch (const TGException &e) {
        throw TGException(QStringLiteral("Soubor \"%1\" nelze načíst jako obrázek!").arg(fileName) + u'\r' + e.message());
    }
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The reader sees only the bytes, not the file name, so the format comes from the content: a
    // PNG named logo.jpg gets the tag PNG.
    const QByteArray kind = kindOfFormat(reader.format());
    if (kind.isEmpty() || !reader.canRead())
        throw TGException(QStringLiteral("Soubor \"%1\" nelze načíst jako obrázek!").arg(fileName));
    // Reached only after all checks, so a failed load keeps the previous logo. The file's own
    // bytes are kept, not a re-encoded image.
    m_picture = TGPicture{kind, bytes};
    showPicture();
}

void TProcessedFirmForm::ImageLogoDblClick()
{
    A_LoadLogo->trigger();
}

void TProcessedFirmForm::A_ClearLogoExecute()
{
    m_picture = TGPicture();
    showPicture();
}

bool TProcessedFirmForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ImageLogo && event->type() == QEvent::MouseButtonDblClick) {
        ImageLogoDblClick();
        // The double click is used up here; everything else goes on to the base class.
        return true;
    }
    return TAbstractForm::eventFilter(watched, event);
}

bool editProcessedFirm(TProcessedFirm &firm, QWidget *owner)
{
    TProcessedFirmForm form(owner, firm);
    // After a cancel the firm is unchanged and nothing is stored. After an OK, A_OKExecute has
    // already filled it in, so it can be stored directly.
    if (form.exec() != QDialog::Accepted)
        return false;
    firm.storeToDatabase();
    return true;
}
