// Programs of tests/pascal, compiled by Free Pascal in Delphi mode at build time
// (their output beside the tests), give the same lines on the engine. The
// engine's number and date settings are set to the compiler's defaults.
#include "ScriptTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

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

QStringList engineOutput(const QString &source)
{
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

QStringList compilerOutput(const QString &name)
{
#ifdef KVORIX_SCRIPT_FPC_DIR
    const QString text = readText(QStringLiteral(KVORIX_SCRIPT_FPC_DIR "/%1.out").arg(name));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
#else
    Q_UNUSED(name);
    return {};
#endif
}

class Differential : public testing::TestWithParam<QString> {};

} // namespace

TEST_P(Differential, SameOutputAsFreePascal)
{
#ifndef KVORIX_SCRIPT_FPC_DIR
    if (qEnvironmentVariable("CI") == u"true")
        FAIL() << "Free Pascal (fp-compiler) is needed for the differential tests";
    GTEST_SKIP() << "Free Pascal (fpc) is not installed";
#endif
    const QString name = GetParam();
    const QStringList expected = compilerOutput(name);
    ASSERT_FALSE(expected.isEmpty()) << "no output of Free Pascal for " << name.toStdString();
    const QStringList actual = engineOutput(readText(QStringLiteral(KVORIX_SCRIPT_CORPUS_DIR "/%1.pas").arg(name)));
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i)
        EXPECT_EQ(actual.value(i, QStringLiteral("<none>")).toStdString(), expected.value(i, QStringLiteral("<none>")).toStdString())
            << name.toStdString() << ".pas, output line " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Differential, testing::ValuesIn([] {
                             std::vector<QString> names;
                             for (const QString &f : QDir(QStringLiteral(KVORIX_SCRIPT_CORPUS_DIR))
                                                         .entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name))
                                 if (f != u"deliberate.pas")
                                     names.push_back(f.chopped(4));
                             return names;
                         }()),
                         [](const testing::TestParamInfo<QString> &info) { return info.param.toStdString(); });

// deliberate.pas: every line differs from the compiler's, each for its reason.
TEST(Differential, DeliberateDifferences)
{
#ifndef KVORIX_SCRIPT_FPC_DIR
    GTEST_SKIP() << "Free Pascal (fpc) is not installed";
#endif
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
    };
    const QStringList fpc = compilerOutput(QStringLiteral("deliberate"));
    const QStringList engine = engineOutput(readText(QStringLiteral(KVORIX_SCRIPT_CORPUS_DIR "/deliberate.pas")));
    ASSERT_EQ(fpc.size(), qsizetype(std::size(cases)));
    ASSERT_EQ(engine.size(), qsizetype(std::size(cases))) << engine.join(u'|').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(fpc[qsizetype(i)].toStdString(), cases[i].compiler) << cases[i].why;
        EXPECT_EQ(engine[qsizetype(i)].toStdString(), cases[i].engine) << cases[i].why;
    }
}
