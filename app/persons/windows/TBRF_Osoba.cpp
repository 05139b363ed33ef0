#include "TBRF_Osoba.h"

#include "CardCodeNotes.h"
#include "DataAwareControls.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "MessageRequests.h"
#include "TBrowserServices.h"
#include "TCSB_Osoba.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TField.h"
#include "TFieldBinder.h"
#include "TGException.h"
#include "TLoggedSQL.h"
#include "TPersonStore.h"

#include <QGridLayout>
#include <QLabel>

namespace {

QDate dateOf(const QVariant &value)
{
    return value.isNull() ? QDate() : TLoggedSQL::toDate(value);
}

} // namespace

TBRF_Osoba::TBRF_Osoba(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data)
    : TAbstractBrowserForm(owner, settings, data)
{
    setWindowTitle(gtr("Osoba"));
    setProperty("helpContext", 10100);
    auto *layout = new QGridLayout(dataPanel());
    layout->setColumnStretch(1, 1);
    int row = 0;
    auto add = [&](const char *name, const char *caption, const char *field, bool bold, int width) {
        auto *label = new QLabel(gtr(caption), dataPanel());
        QFont font = label->font();
        font.setBold(bold);
        label->setFont(font);
        auto *edit = new TDBEdit(dataPanel());
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(width);
        label->setBuddy(edit);
        layout->addWidget(label, row, 0);
        layout->addWidget(edit, row, 1, Qt::AlignLeft);
        ++row;
        bindControl(edit, QLatin1String(field));
        return edit;
    };
    DBE_RC = add("DBE_RC", "Rodné číslo / ID", "RC", true, 140);
    DBE_Jmeno = add("DBE_Jmeno", "Jméno", "Jmeno", true, 240);
    DBE_Prijmeni = add("DBE_Prijmeni", "Příjmení", "Prijmeni", true, 240);
    DBE_DatumNastupu = add("DBE_DatumNastupu", "Počátek evidence", "DatumNastupu", true, 110);
    DBE_DatumUkonceni = add("DBE_DatumUkonceni", "Konec evidence", "DatumUkonceni", false, 110);
    DBE_KodKarty = add("DBE_KodKarty", "Kód ID média", "KodKarty", true, 200);
    // What the firm's terminals make of the code, while it is typed.
    L_KodNaTerminalech = new QLabel(dataPanel());
    L_KodNaTerminalech->setObjectName(QStringLiteral("L_KodNaTerminalech"));
    L_KodNaTerminalech->setWordWrap(true);
    QPalette warning = L_KodNaTerminalech->palette();
    warning.setColor(QPalette::WindowText, QColor(0xA0, 0x30, 0x00));
    L_KodNaTerminalech->setPalette(warning);
    L_KodNaTerminalech->hide();
    layout->addWidget(L_KodNaTerminalech, row++, 0, 1, 2);
    connect(DBE_KodKarty, &QLineEdit::textChanged, this, [this] { showCardCodeNotes(); });
    layout->setRowStretch(row, 1);
    resize(430, 260);
}

TBRF_Osoba::~TBRF_Osoba() = default;

void TBRF_Osoba::showCardCodeNotes()
{
    TCSB_Osoba *owner = qobject_cast<TCSB_Osoba *>(ownerBrowser());
    const TDataSet *ds = GetDataSet();
    if (!owner || !ds)
        return;
    if (!m_cardNotes) {
        try {
            m_cardNotes = std::make_unique<TCardCodeNotes>(owner->loggedSQL());
        } catch (const TGException &) {
            // The remark is a help only: a database that cannot say stays silent.
            return;
        }
    }
    // The person's own card, as it was read, is no other person's.
    const QString rc =
        ds->state() == TDataSetState::Insert ? QString() : ds->fieldByName(QStringLiteral("RC")).oldValue().toString();
    const QStringList notes = m_cardNotes->notesFor(DBE_KodKarty->text(), rc);
    L_KodNaTerminalech->setText(notes.join(u'\n'));
    L_KodNaTerminalech->setVisible(!notes.isEmpty());
    fitCardCodeNotes();
}

void TBRF_Osoba::fitCardCodeNotes()
{
    // The notes wrap to the window's width; a window's least height does not
    // follow wrapped text, so the window grows (never shrinks) to show them whole.
    if (L_KodNaTerminalech->isHidden())
        return;
    QLayout *whole = layout();
    whole->activate();
    const int needed = whole->hasHeightForWidth() ? whole->totalHeightForWidth(width()) : whole->totalSizeHint().height();
    if (needed > height())
        resize(width(), needed);
}

TCSB_Osoba *TBRF_Osoba::list() const
{
    auto *owner = qobject_cast<TCSB_Osoba *>(ownerBrowser());
    if (!owner)
        throw TGException(QStringLiteral("Formulář osoby je otevřen mimo seznam osob."));
    return owner;
}

void TBRF_Osoba::FormShowRecord()
{
    TAbstractBrowserForm::FormShowRecord();
    // The other persons' cards as they stand when the record is shown.
    m_cardNotes.reset();
    showCardCodeNotes();
    DBE_RC->setFocus();
}

void TBRF_Osoba::DataSetNewRecord()
{
    TAbstractBrowserForm::DataSetNewRecord();
    TField &start = GetDataSet()->fieldByName(QStringLiteral("DatumNastupu"));
    if (start.isNull())
        start.setAsDateTime(Date());
}

void TBRF_Osoba::PostRecord()
{
    TDataSet *ds = GetDataSet();
    if (!ds || !ds->isEditing())
        return;
    TCSB_Osoba *owner = list();
    TWaitCursor wait;
    // Editors hand text typed but not yet committed to their fields first.
    for (TDBEdit *edit : dataPanel()->findChildren<TDBEdit *>()) {
        if (!edit->isDirty())
            continue;
        edit->commit();
        if (!binder()->lastError().isEmpty())
            throw EAbort(binder()->lastError());
    }
    // The list's row restriction and the script events see the row as entered.
    if (ds->beforePost)
        ds->beforePost(*ds);

    const auto field = [ds](const char *name) -> TField & { return ds->fieldByName(QLatin1String(name)); };
    const bool inserting = ds->state() == TDataSetState::Insert;
    // The list posts the person row only; the store writes the employment and
    // the card of the row as well, so their columns' restrictions are checked
    // here, with the personal number a new employment gets.
    if (inserting && field("OsobniCislo").isNull())
        field("OsobniCislo").setAsString(field("RC").asString().trimmed());
    TBrowserServices::instance().checkRecordRestrictionsOfTables(
        *ds, {QStringLiteral("PracovniPomer"), QStringLiteral("PrirazeniKarty")});
    TPersonEntry entry;
    entry.rc = field("RC").asString().trimmed();
    entry.jmeno = field("Jmeno").asString().trimmed();
    entry.prijmeni = field("Prijmeni").asString().trimmed();
    entry.datumNastupu = dateOf(field("DatumNastupu").value());
    entry.datumUkonceni = dateOf(field("DatumUkonceni").value());
    entry.kodKarty = field("KodKarty").asString().trimmed();
    QString originalRC;
    if (!inserting) {
        originalRC = field("RC").oldValue().toString().trimmed();
        entry.loadedOsobniCislo = field("OsobniCislo").oldValue().toString().trimmed();
        entry.loadedDatumNastupu = dateOf(field("DatumNastupu").oldValue());
        entry.loadedDatumUkonceni = dateOf(field("DatumUkonceni").oldValue());
        entry.loadedJmeno = field("Jmeno").oldValue().toString().trimmed();
        entry.loadedPrijmeni = field("Prijmeni").oldValue().toString().trimmed();
        entry.loadedKodKarty = field("KodKarty").oldValue().toString().trimmed();
        entry.loadedTitul = field("Titul").oldValue().toString().trimmed();
    }
    owner->store().save(entry, originalRC, QDate::currentDate());
    if (const int credited = owner->store().creditedPassages(); credited > 0)
        InfoMsg(gtr("Průchody karty, které byly uloženy jako průchody neznámé karty, patří osobě: do docházky "
                    "připsáno %1.")
                    .arg(credited));

    // Stored: the row's buffer goes, the list is read again on the person.
    CancelRecord();
    owner->Refresh();
    ds->first();
    while (!ds->eof() && ds->fieldByName(QStringLiteral("RC")).asString().trimmed() != entry.rc)
        ds->next();
    if (ds->eof())
        ds->first();
    if (ds->afterPost)
        ds->afterPost(*ds);
}

void TBRF_Osoba::DeleteRecord()
{
    list()->DeleteRecord();
}
