// Writes the seed corpus of report_template_fuzz into the folder given.
#include "ReportTemplateXml.h"

#include <QDir>
#include <QFile>

namespace {

// The kind goes in as the file's first byte, because the harness takes that byte modulo 3 to
// choose between template, expression and text and hands on the rest.
void put(const QString &dir, const QString &name, char kind, const QByteArray &content)
{
    QFile f(QDir(dir).filePath(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(1, kind) + content);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    TBandReport report;
    report.name = QStringLiteral("Seed");
    report.scriptText = QStringLiteral("begin\n  Memo1.Text := _('Ahoj');\nend.");
    report.setVariable(QStringLiteral("S_A"), QStringLiteral("'x'"));
    TReportPage &page = report.addPage();
    TReportBand &band = page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
    band.dataSet = QStringLiteral("MainDataSet");
    auto memo = std::make_unique<TReportMemo>();
    memo->name = QStringLiteral("Memo1");
    // Mixes a field and a system value in one memo, so the seed template carries both forms.
    memo->text = QStringLiteral("[MainDataSet.\"A\"] [PAGE#]");
    band.add(std::move(memo));
    auto barcode = std::make_unique<TReportBarcode>();
    barcode->name = QStringLiteral("B");
    barcode->text = QStringLiteral("123");
    band.add(std::move(barcode));
    put(dir, QStringLiteral("template"), 0, ReportTemplateXml::write(report));
    put(dir, QStringLiteral("expression1"), 1,
        "IIF(<MainDataSet.\"A\">=0,'',FormatDateTime('dd.mm.yyyy',<MainDataSet.\"A\">))");
    // Packs nested angle brackets, a doubled quote, a character code and a hexadecimal number into
    // one expression.
    put(dir, QStringLiteral("expression2"), 1, "<SUM(<MainDataSet.\"X\">, MasterDataBand)> + 'a''b'#13 - $1F");
    // The quoted text in the second pair of brackets has a ] inside it, so the end of that
    // expression can't be found by the first ] alone.
    put(dir, QStringLiteral("text"), 2, "Strana [PAGE#] z ['a]b'] [<DATE>+<TIME>]");
    return 0;
}
