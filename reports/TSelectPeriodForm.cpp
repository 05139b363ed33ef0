/*
 * Lets the user choose a from-to pair of dates, typed in or taken from a named period. The named
 * periods live in the settings container handed in, and the list widget mirrors their names, so
 * saving and deleting change both together. Selecting a name copies its dates into the two date
 * fields, which are what dateFrom() and dateTo() read. The settings are held by reference and must
 * outlive the form.
 */
#include "TSelectPeriodForm.h"

#include "GMessags.h"
#include "TGConfigurationContainer.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

QDate toDate(TDateTime value)
{
    const QDateTime dt = dateTimeToQDateTime(value);
    // Day zero of TDateTime is 30 December 1899, so a value without a valid date shows as that
    // day.
    return dt.isValid() ? dt.date() : QDate(1899, 12, 30);
}

TDateTime fromDate(const QDate &date)
{
    // The time is set to midnight: both ends of the period are whole days, and the end date
    // carries no 23:59.
    return qDateTimeToDateTime(wallClockDateTime(date, QTime(0, 0)));
}

} // namespace

TSelectPeriodForm::TSelectPeriodForm(TGConfigurationContainer &settings, const QString &caption,
                                     const QString &label)
    : TAbstractForm(nullptr), m_settings(settings)
{
    setObjectName(QStringLiteral("TSelectPeriodForm"));
    setWindowTitle(caption);
    auto *grid = new QGridLayout(this);
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("LabelFormLabel"));
    grid->addWidget(m_label, 0, 0, 1, 4);
    grid->addWidget(new QLabel(tr("od"), this), 1, 0);
    m_from = new QDateEdit(this);
    m_from->setObjectName(QStringLiteral("DateTimePickerFrom"));
    m_from->setCalendarPopup(true);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(new QLabel(tr("do"), this), 1, 2);
    m_to = new QDateEdit(this);
    m_to->setObjectName(QStringLiteral("DateTimePickerTo"));
    m_to->setCalendarPopup(true);
    grid->addWidget(m_to, 1, 3);
    auto *listLabel = new QLabel(tr("Seznam uložených období"), this);
    listLabel->setObjectName(QStringLiteral("LabelPreddefinovanaObdobi"));
    grid->addWidget(listLabel, 2, 0, 1, 4);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBoxPeriods"));
    grid->addWidget(m_list, 3, 0, 1, 4);
    auto *save = new QPushButton(tr("&Uložit jako"), this);
    save->setObjectName(QStringLiteral("A_Save"));
    save->setToolTip(tr("Uloží zadané odbobí pod zadaný název"));
    auto *remove = new QPushButton(tr("&Odstranit"), this);
    remove->setObjectName(QStringLiteral("A_Delete"));
    remove->setToolTip(tr("Odstraní aktuální uložené období"));
    auto *ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName(QStringLiteral("A_OK"));
    ok->setShortcut(Qt::Key_F12);
    auto *cancel = new QPushButton(tr("&Storno"), this);
    cancel->setObjectName(QStringLiteral("A_Cancel"));
    cancel->setShortcut(Qt::Key_Escape);
    grid->addWidget(save, 4, 0);
    grid->addWidget(remove, 4, 1);
    grid->addWidget(ok, 4, 2);
    grid->addWidget(cancel, 4, 3);
    connect(save, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(ok, &QPushButton::clicked, this, &TSelectPeriodForm::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemClicked, this, [this] { applySelected(); });

    // The list is filled before the last period is looked up, because the lookup searches the
    // widget and not the settings.
    TGConfigurationContainer &list = seasons();
    for (int i = 0; i < list.currentGetCountOfElements(); ++i)
        m_list->addItem(list.currentGetNameOfElement(i));
    const QString last = m_settings.currentGetStringDefault(QStringLiteral("lastSelectedPeriod"), QString());
    if (!last.isEmpty())
        selectPeriodNamed(last);
    applySelected();
}

std::function<int(TSelectPeriodForm &)> &TSelectPeriodForm::execHook()
{
    static std::function<int(TSelectPeriodForm &)> hook;
    return hook;
}

TGConfigurationContainer &TSelectPeriodForm::seasons()
{
    TGConfigurationContainer *list = m_settings.currentFindElement(QStringLiteral("listOfSeasons"));
    if (!list) {
        auto created = TGConfigurationContainer::Create();
        created->setIsUnSortedContainer(true);
        m_settings.currentAddItem(QStringLiteral("listOfSeasons"), std::move(created));
        // The container was moved into the settings, so the pointer to it has to be looked up
        // again.
        list = m_settings.currentFindElement(QStringLiteral("listOfSeasons"));
    }
    return *list;
}

TDateTime TSelectPeriodForm::dateFrom() const
{
    return fromDate(m_from->date());
}

TDateTime TSelectPeriodForm::dateTo() const
{
    return fromDate(m_to->date());
}

void TSelectPeriodForm::setDates(TDateTime from, TDateTime to)
{
    m_from->setDate(toDate(from));
    m_to->setDate(toDate(to));
}

QStringList TSelectPeriodForm::periodNames() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names << m_list->item(i)->text();
    return names;
}

QString TSelectPeriodForm::selectedPeriod() const
{
    // An item can be current without being selected, for example after the list merely got the
    // focus; that counts as no period.
    return m_list->currentItem() && m_list->currentItem()->isSelected() ? m_list->currentItem()->text() : QString();
}

void TSelectPeriodForm::selectPeriodNamed(const QString &name)
{
    // MatchFixedString compares the whole text without regard to case; of several hits the first
    // is taken.
    const QList<QListWidgetItem *> found = m_list->findItems(name, Qt::MatchFixedString);
    if (!found.isEmpty()) {
        m_list->setCurrentItem(found.front());
        found.front()->setSelected(true);
    }
}

void TSelectPeriodForm::applySelected()
{
    const QString name = selectedPeriod();
    if (name.isEmpty())
        return;
    try {
        const TGConfigurationContainer *period = seasons().currentFindElement(name);
        if (!period || !period->isContainer())
            return;
        // A date missing from the period is read as 0 and shows as 30 December 1899. An entry that
        // is no container leaves the fields as they are.
        setDates(period->currentGetDateTimeDefault(QStringLiteral("dateFrom"), 0),
                 period->currentGetDateTimeDefault(QStringLiteral("dateTo"), 0));
    } catch (const TGContainerException &) {
    }
}

bool TSelectPeriodForm::saveAs()
{
    QString name;
    // Asks until the name is usable or the user cancels. The name is declared outside the loop, so
    // a refused text is handed to the next question.
    for (;;) {
        if (!Input(this, tr("Uložení zadaného období pod názvem"), tr("Zadejte název pod kterým bude období uloženo:"),
                   200, name))
            return false;
        if (name.isEmpty()) {
            ErrorMsg(tr("Název, pod kterým bude období uloženo, musí být zadan!"));
            continue;
        }
        if (seasons().currentIndexOf(name) >= 0) {
            ErrorMsg(tr("Období s takovým názvem již existuje, zadejte jiný název!"));
            continue;
        }
        break;
    }
    auto period = TGConfigurationContainer::Create();
    period->currentSetDateTime(QStringLiteral("dateFrom"), dateFrom(), true);
    period->currentSetDateTime(QStringLiteral("dateTo"), dateTo(), true);
    // The period goes into the settings at once; leaving the dialog with Storno afterwards does
    // not take it back.
    seasons().currentAddItem(name, std::move(period));
    m_list->addItem(name);
    selectPeriodNamed(name);
    return true;
}

bool TSelectPeriodForm::deleteSelected()
{
    const QString name = selectedPeriod();
    if (name.isEmpty())
        return false;
    if (!QuestMsg(tr("Opravdu si přejete zrušit období s názvem: \"%1\" ?").arg(name), false))
        return false;
    seasons().currentDeleteItem(name);
    // Deleting a QListWidgetItem also takes it out of its list. The name was read before, as the
    // settings entry is removed by it.
    delete m_list->currentItem();
    return true;
}

void TSelectPeriodForm::accept()
{
    const QString name = selectedPeriod();
    // With nothing selected the name remembered earlier stays.
    if (!name.isEmpty())
        m_settings.currentSetStringDefault(QStringLiteral("lastSelectedPeriod"), name, QString());
    TAbstractForm::accept();
}

bool TSelectPeriodForm::selectPeriod(TGConfigurationContainer &settings, const QString &caption,
                                     const QString &label, TDateTime &dateFrom, TDateTime &dateTo)
{
    TSelectPeriodForm form(settings, caption, label);
    form.setDates(dateFrom, dateTo);
    // The order decides who wins: the constructor has already applied the remembered period,
    // setDates overwrites it with the caller's dates, and this second call puts the period's dates
    // back. Without a remembered period the caller's dates stay.
    form.applySelected();
    // A hook that is set answers instead of the modal loop; it gets the filled form and can work
    // on it like a user.
    const int result = execHook() ? execHook()(form) : form.exec();
    if (result != QDialog::Accepted)
        return false;
    dateFrom = form.dateFrom();
    dateTo = form.dateTo();
    return true;
}
