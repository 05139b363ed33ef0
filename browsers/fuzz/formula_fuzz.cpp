// Fuzz harness of the formula parser and evaluator: any text is parsed; a
// formula that parses is evaluated against a few variables (one Null, one a
// date, one a text). Only the system's own exceptions may come out.

#include "Formula.h"

#include "TDateTime.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TExpressionEvaluator ev;
    ev.addVariable(QStringLiteral("x"), QString(), QVariant());
    ev.addVariable(QStringLiteral("n"), QString(), 42);
    ev.addVariable(QStringLiteral("d"), QString(), dateTimeToQDateTime(EncodeDate(2024, 6, 23)));
    ev.addVariable(QStringLiteral("s"), QString(), QStringLiteral("nov"));
    try {
        ev.setExpression(text);
    } catch (const TGException &) {
        return 0;
    }
    try {
        ev.evaluate();
        ev.evaluateAsBoolean();
    } catch (const TGException &) {
    }
    return 0;
}
