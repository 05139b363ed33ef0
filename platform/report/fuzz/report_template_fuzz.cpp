// libFuzzer harness: the template reader and the expression parser take any
// bytes and either answer or raise their own errors; nothing else may happen.
#include "ReportExpression.h"
#include "ReportTemplateXml.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first byte chooses: a template, an expression, a text with expressions.
    const QByteArray rest = bytes.mid(1);
    try {
        switch (bytes.at(0) % 3) {
        case 0: {
            const auto report = ReportTemplateXml::read(rest);
            const auto again = ReportTemplateXml::read(ReportTemplateXml::write(*report));
            ReportTemplateXml::visitAttributes(rest, [](const QString &, const QString &, const QString &) {});
            break;
        }
        case 1: TReportExpression::parse(QString::fromUtf8(rest)); break;
        default: TReportTextTemplate text(QString::fromUtf8(rest)); break;
        }
    } catch (const TGException &) {
    }
    return 0;
}
