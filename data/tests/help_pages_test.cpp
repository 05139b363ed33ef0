// The help as built beside the program: every help context that a window or a
// command of the program sets has its page, every link of every page leads to
// a page (and an anchor) that is there, the contents reach every page, and the
// captions a page names are the captions of the program's windows.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString kHelp = QStringLiteral(KVORIX_HELP_DIR);

QString read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The program's sources, its tests and the tools left out.
QStringList programSources()
{
    QStringList files;
    QDirIterator it(QStringLiteral(KVORIX_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(QStringLiteral(KVORIX_SOURCE_DIR)).relativeFilePath(file);
        if (relative.startsWith(QLatin1String("build")) || relative.startsWith(QLatin1String("testkit/"))
            || relative.startsWith(QLatin1String("tests/")) || relative.contains(QLatin1String("/tests/"))
            || relative.contains(QLatin1String("/bench/")) || relative.contains(QLatin1String("/fuzz/"))
            || relative.contains(QLatin1String("/demo/")))
            continue;
        files << file;
    }
    return files;
}

// Every help context set in the sources: the property "helpContext" (each
// number of its expression), setHelpContext, the named constants of a help
// context, and the commands made with one.
QMap<int, QString> helpContextsOfTheSources()
{
    static const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral(R"re("helpContext"\s*,\s*([^;]*?)\)\s*;)re")),
        QRegularExpression(QStringLiteral(R"re(setHelpContext\s*\([^,]+,\s*([^;]*?)\)\s*;)re")),
        QRegularExpression(QStringLiteral(R"re(HelpContext\s*=\s*(\d+))re")),
        QRegularExpression(QStringLiteral(R"re(makeAction\s*\((?:[^;]*?"\s*,){3}\s*(\d+)\s*,)re")),
        // addCommand(name, caption, hint, handler, shortcuts, context);
        QRegularExpression(QStringLiteral(R"re(\{[^{}]*\}\s*,\s*(\d{3,6})\s*\)\s*;)re")),
    };
    static const QRegularExpression number(QStringLiteral(R"(\b\d{3,6}\b)"));
    QMap<int, QString> contexts;
    for (const QString &file : programSources()) {
        const QString text = read(file);
        for (const QRegularExpression &form : forms)
            for (const QRegularExpressionMatch &m : form.globalMatch(text))
                for (const QRegularExpressionMatch &n : number.globalMatch(m.captured(1)))
                    contexts.insert(n.captured().toInt(), QDir(QStringLiteral(KVORIX_SOURCE_DIR)).relativeFilePath(file));
    }
    return contexts;
}

QStringList pages()
{
    QStringList list;
    for (const QFileInfo &info : QDir(kHelp).entryInfoList({QStringLiteral("*.html")}, QDir::Files))
        if (!info.isSymLink())
            list << info.absoluteFilePath();
    return list;
}

QString meta(const QString &page, const QString &name)
{
    const QRegularExpression re(QStringLiteral(R"re(<meta name="%1" content="([^"]*)">)re").arg(name));
    return re.match(read(page)).captured(1);
}

TEST(HelpPages, EveryHelpContextOfTheProgramHasItsPage)
{
    const QMap<int, QString> contexts = helpContextsOfTheSources();
    // The scan finds what it must: the main window's, a list's, a command's, an editor's.
    for (const int known : {11000, 10100, 10160, 71220, 1263})
        EXPECT_TRUE(contexts.contains(known)) << known;
    for (auto it = contexts.cbegin(); it != contexts.cend(); ++it) {
        const QFileInfo page(kHelp + u'/' + QString::number(it.key()) + QStringLiteral(".html"));
        EXPECT_TRUE(page.exists()) << "help context " << it.key() << " of " << it.value().toStdString()
                                   << " has no page";
    }
    // A page of a context no window sets is a page nobody opens but through the contents.
    for (const QFileInfo &info : QDir(kHelp).entryInfoList({QStringLiteral("*.html")}, QDir::Files)) {
        bool isNumber = false;
        const int context = info.completeBaseName().toInt(&isNumber);
        if (isNumber)
            EXPECT_TRUE(contexts.contains(context)) << info.fileName().toStdString() << " is no window's";
    }
}

TEST(HelpPages, EveryLinkLeadsToAPageAndAnchorThatIsThere)
{
    const QStringList all = pages();
    ASSERT_GT(all.size(), 10);
    static const QRegularExpression link(QStringLiteral(R"re((?:href|src)="([^"]*)")re"));
    static const QRegularExpression id(QStringLiteral(R"re(\sid="([^"]+)")re"));
    for (const QString &page : all) {
        for (const QRegularExpressionMatch &m : link.globalMatch(read(page))) {
            const QString target = m.captured(1);
            const QString where = QFileInfo(page).fileName() + QStringLiteral(": ") + target;
            if (target.startsWith(QLatin1String("http:")) || target.startsWith(QLatin1String("https:"))
                || target.startsWith(QLatin1String("mailto:")))
                continue;
            const QString file = target.section(u'#', 0, 0);
            const QString anchor = target.section(u'#', 1);
            const QString path = file.isEmpty() ? page : QDir(kHelp).absoluteFilePath(file);
            EXPECT_FALSE(file.contains(QLatin1String(".."))) << where.toStdString();
            ASSERT_TRUE(QFileInfo(path).isFile()) << where.toStdString();
            if (!anchor.isEmpty()) {
                QSet<QString> ids;
                for (const QRegularExpressionMatch &i : id.globalMatch(read(path)))
                    ids.insert(i.captured(1));
                EXPECT_TRUE(ids.contains(anchor)) << where.toStdString();
            }
        }
    }
}

TEST(HelpPages, TheContentsReachEveryPage)
{
    const QString contents = read(kHelp + QStringLiteral("/index.html"));
    ASSERT_FALSE(contents.isEmpty());
    EXPECT_TRUE(contents.contains(QStringLiteral("Obsah nápovědy")));
    for (const QString &page : pages()) {
        const QString name = QFileInfo(page).fileName();
        if (name != QLatin1String("index.html"))
            EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1\"").arg(name))) << name.toStdString();
    }
    // The help command of the menu ("Obsah nápovědy") has the contents as its page.
    EXPECT_EQ(QFileInfo(kHelp + QStringLiteral("/10020.html")).canonicalFilePath(),
              QFileInfo(kHelp + QStringLiteral("/index.html")).canonicalFilePath());
}

TEST(HelpPages, ThePagesNameTheWindowsByTheirOwnCaptions)
{
    QString sources;
    for (const QString &file : programSources())
        sources += read(file);
    int named = 0;
    for (const QString &page : pages()) {
        const QString windows = meta(page, QStringLiteral("kvorix-windows"));
        for (QString caption : windows.split(u'|', Qt::SkipEmptyParts)) {
            caption.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            ++named;
            EXPECT_TRUE(sources.contains(u'"' + caption + u'"'))
                << QFileInfo(page).fileName().toStdString() << ": no window is captioned \"" << caption.toStdString()
                << "\"";
            // The page says it as the window does.
            EXPECT_TRUE(read(page).contains(caption)) << QFileInfo(page).fileName().toStdString();
        }
    }
    EXPECT_GT(named, 20);
}

} // namespace
