/*
 * Shows the event log as a list with a record form. The browser supplies the query and names the
 * form class, and the form builds one labelled control for each column it shows and binds it by
 * the column's name. The names in the select and in the form therefore have to agree.
 */
#include "SampleEventLogWindows.h"

#include "DataAwareControls.h"
#include "GTranslate.h"
#include "TBrowserServices.h"

#include <QFormLayout>
#include <QPlainTextEdit>

TSampleEventLogForm::TSampleEventLogForm(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data)
    : TAbstractBrowserForm(owner, settings, data)
{
    setWindowTitle(gtr("Událost"));
    auto *layout = new QFormLayout(dataPanel());
    const std::pair<const char *, const char *> fields[] = {
        {"GTimeStamp", "Datum a čas"}, {"UserName", "Uživatel"}, {"GComputerName", "Počítač"},
        {"GCategory", "Kategorie události"}, {"GDecription", "Popis události"},
    };
    // The column name serves twice, for the binding and for the object name: UserName gives
    // E_UserName.
    for (const auto &[field, label] : fields) {
        auto *edit = new TDBEdit(dataPanel());
        edit->setObjectName(QStringLiteral("E_") + QLatin1String(field));
        layout->addRow(gtr(label), edit);
        bindControl(edit, QLatin1String(field));
    }
    auto *comment = new QPlainTextEdit(dataPanel());
    comment->setObjectName(QStringLiteral("M_GComment"));
    layout->addRow(gtr("Poznámka"), comment);
    bindControl(comment, QStringLiteral("GComment"));
    resize(520, 360);
}

TSampleEventLogBrowser::TSampleEventLogBrowser(QWidget *owner, TGConfigurationContainer *settings,
                                               const QString &idParameter, const TFormData &data)
    : TAbstractClientServerBrowser(owner, settings, idParameter, data)
{
    setWindowTitle(gtr("Události"));
}

TSampleEventLogBrowser::~TSampleEventLogBrowser() = default;

TDataSet *TSampleEventLogBrowser::GetDefaultDataSet()
{
    // The window owns the data set and the caller gets a bare pointer. Another call would free the
    // one handed out before.
    m_query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
    m_query->setObjectName(QStringLiteral("Q_SYS_LOG"));
    m_query->setSQLLines({QStringLiteral("select l.GTimeStamp, l.GTimeStampAddValue, l.UserName, l.GComputerName, "
                                         "l.GNetUser, l.GCategory, l.GDecription, l.GComment, l.applicationID"),
                          QStringLiteral("from SYS_LOG l")});
    return m_query.get();
}

TRecordFormClass TSampleEventLogBrowser::GetRecordFormClass() const
{
    return recordFormClass<TSampleEventLogForm>();
}

void TSampleEventLogBrowser::registerClasses()
{
    // Child windows are created by class name through the registry, so this has to run before the
    // first one is opened.
    registerFormClass<TSampleEventLogBrowser>();
}
