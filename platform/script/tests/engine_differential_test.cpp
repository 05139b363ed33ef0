// Programs of tests/pascal give on the engine the lines they give compiled by
// Free Pascal in Delphi mode. The compiler's output of each program is kept
// beside it (<name>.out, made by regenerate-outputs.sh there, headed by the
// SHA-1 of the program it came from), so the test needs no compiler. The
// engine's number and date settings are set to the compiler's defaults, and
// its messages, which speak the program's language, to English.
#include "ScriptTestUtil.h"

#include "GTranslate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// Programs the engine refuses on purpose, and why.
const struct {
    const char *program, *why;
} kRefused[] = {
    {"records_unsupported", "records cannot be declared in scripts"},
    {"exc_classes", "classes, exception classes too, cannot be declared in scripts"},
};

bool refused(const QString &name)
{
    for (const auto &r : kRefused)
        if (name == QLatin1String(r.program))
            return true;
    return false;
}

TScriptFormatSettings compilerDefaults()
{
    TScriptFormatSettings fs; // English names
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = u',';
    fs.dateSeparator = u'-';
    fs.timeSeparator = u':';
    fs.shortDateFormat = QStringLiteral("d/m/y");
    fs.longDateFormat = QStringLiteral("dd\" \"mmmm\" \"yyyy");
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    fs.currencyString = QStringLiteral("$");
    fs.currencyFormat = 1;
    fs.negCurrFormat = 5;
    fs.currencyDecimals = 2;
    return fs;
}

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The program's texts in English while the engine runs, as the compiler's are;
// texts ordered the Czech way, as the compiled programs ran under the Czech locale.
struct EnglishProgram {
    EnglishProgram() : m_locale(QLocale())
    {
        initTranslation(QStringLiteral(KVORIX_SCRIPT_LOCALE_DIR));
        useLanguage(QStringLiteral("en"));
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    }
    ~EnglishProgram()
    {
        useLanguage(QString());
        QLocale::setDefault(m_locale);
    }
    QLocale m_locale;
};

QStringList engineOutput(const QString &source)
{
    const EnglishProgram english;
    scripttest::OutputUnit out;
    TScriptEngine engine(&out);
    engine.formatSettings() = compilerDefaults();
    engine.setStepLimit(100'000'000);
    engine.setSource(source);
    if (!engine.compile())
        return {QStringLiteral("compile: %1 @%2").arg(engine.errorMessage(), engine.errorPosition())};
    try {
        engine.execute();
    } catch (const TGException &e) {
        out.lines << QStringLiteral("error: %1").arg(e.message());
    }
    return out.lines;
}

QString programText(const QString &name)
{
    return readText(QStringLiteral(KVORIX_SCRIPT_CORPUS_DIR "/%1.pas").arg(name));
}

// The compiler's lines, after checking that they came from the program as it is now.
QStringList compilerOutput(const QString &name)
{
    QStringList lines = readText(QStringLiteral(KVORIX_SCRIPT_CORPUS_DIR "/%1.out").arg(name)).split(u'\n');
    const QByteArray hash = QCryptographicHash::hash(programText(name).toUtf8(), QCryptographicHash::Sha1).toHex();
    if (lines.value(0) != QStringLiteral("# ") + QString::fromLatin1(hash))
        return {QStringLiteral("%1.out is missing or older than %1.pas: run tests/pascal/regenerate-outputs.sh").arg(name)};
    lines.removeFirst();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class Differential : public testing::TestWithParam<QString> {};

} // namespace

TEST_P(Differential, SameOutputAsFreePascal)
{
    const QString name = GetParam();
    const QStringList expected = compilerOutput(name);
    const QStringList actual = engineOutput(programText(name));
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i)
        EXPECT_EQ(actual.value(i, QStringLiteral("<none>")).toStdString(), expected.value(i, QStringLiteral("<none>")).toStdString())
            << name.toStdString() << ".pas, output line " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Differential, testing::ValuesIn([] {
                             std::vector<QString> names;
                             for (const QString &f : QDir(QStringLiteral(KVORIX_SCRIPT_CORPUS_DIR))
                                                         .entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name))
                                 if (f != u"deliberate.pas" && !refused(f.chopped(4)))
                                     names.push_back(f.chopped(4));
                             return names;
                         }()),
                         [](const testing::TestParamInfo<QString> &info) { return info.param.toStdString(); });

// The programs the engine refuses: a compile error with its position, no more.
TEST(Differential, RefusedProgramsFailToCompileCleanly)
{
    for (const auto &r : kRefused) {
        const QString name = QLatin1String(r.program);
        ASSERT_FALSE(compilerOutput(name).value(0).startsWith(name + QStringLiteral(".out"))) << r.program;
        const QStringList engine = engineOutput(programText(name));
        ASSERT_EQ(engine.size(), 1) << r.program;
        EXPECT_TRUE(engine[0].startsWith(u"compile: Declaring classes and records is not supported @"))
            << r.program << ": " << r.why << "; " << engine[0].toStdString();
    }
}

// deliberate.pas: every line differs from the compiler's, each for its reason.
TEST(Differential, DeliberateDifferences)
{
    struct Case {
        const char *compiler, *engine, *why;
    } cases[] = {
        {"\"abc\" is an invalid integer", "'abc' is not a valid integer value",
         "conversion errors have the texts of the platform the scripts were written for"},
        {"1410065407", "-1", "a number beyond the Integer range is no Integer: the default, not the number cut to 32 bits"},
        {"-0", "0", "a value that rounds to zero shows no minus sign"},
        {"-0.00", "0.00", "the same with decimals"},
        {"1.2345678000000000E+004", "1.23456780000000E+004",
         "%e shows 15 significant digits, as the platform does; the compiler shows 17"},
        {"255", "65535", "a Char is a UTF-16 code unit, as in the platform the scripts were written for"},
        {"2.67 2.67", "2.68 2.68",
         "a Double rounds as the number written in the program (2.675); the compiler rounds the binary value just "
         "below it, as it does not when the number is given as it was written"},
        {"1.000", "1.001", "the same to three places"},
        {"0000-00-00", "EConvertError", "a date outside the years 1 to 9999 is an error, never a date of zeros"},
        {"[- 50.00]", "[-50.00]", "a character among the whole places groups digits: before the first it is left out"},
        {"[ 7]", "[7]", "the same without a sign"},
        {"2024-13-1 is not a valid date specification", "Invalid argument to date encode",
         "the date routines have the texts of the platform the scripts were written for"},
        {"1 10", "2 8", "a Char is a UTF-16 code unit and an Extended a Double, as said above"},
        {"False 1", "True 0",
         "SameText and CompareText agree, and fold the case of every alphabet; the compiler folds a to z alone"},
        {"2 x=,y=2", "1 y=2", "Values['x'] := '' deletes the line, as the platform does; the compiler keeps \"x=\""},
    };
    const QStringList fpc = compilerOutput(QStringLiteral("deliberate"));
    const QStringList engine = engineOutput(programText(QStringLiteral("deliberate")));
    ASSERT_EQ(fpc.size(), qsizetype(std::size(cases))) << fpc.join(u'|').toStdString();
    ASSERT_EQ(engine.size(), qsizetype(std::size(cases))) << engine.join(u'|').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(fpc[qsizetype(i)].toStdString(), cases[i].compiler) << cases[i].why;
        EXPECT_EQ(engine[qsizetype(i)].toStdString(), cases[i].engine) << cases[i].why;
    }
}
