#include "OmbrelParameterForm.h"

#include "OmbrelParameters.h"

namespace kvorix::editors::ombrel {

namespace P = driver::ombrel::OmbrelParam;

namespace {

enum class Kind { Flag, Text, Trimmed };

struct Key {
    const char16_t *name;
    Kind kind;
};

// In the order the dialog writes them.
const Key keys[] = {
    {P::MailboxMode, Kind::Flag},         {P::OperationsFile, Kind::Text}, {P::DefaultTimesFile, Kind::Text},
    {P::SaldoFile, Kind::Text},           {P::HistoryFile, Kind::Text},    {P::ReportMissingHistory, Kind::Flag},
    {P::Pop3Server, Kind::Text},          {P::Pop3Port, Kind::Text},       {P::Pop3User, Kind::Text},
    {P::Pop3Password, Kind::Text},        {P::AttachmentMask, Kind::Text}, {P::KeyIsPartOfCode, Kind::Flag},
    {P::KeyStart, Kind::Trimmed},         {P::KeyLength, Kind::Trimmed},
};

QString nameOf(const Key &key) { return QString::fromUtf16(key.name); }

} // namespace

void OmbrelParameterForm::load(const ParameterList &params)
{
    for (const Key &key : keys) {
        const QString value = params.value(nameOf(key));
        switch (key.kind) {
        case Kind::Flag: setFlag(nameOf(key), isYesWord(value)); break;
        case Kind::Text: setText(nameOf(key), value); break;
        case Kind::Trimmed: setText(nameOf(key), value.trimmed()); break;
        }
    }
}

ParameterList OmbrelParameterForm::store() const
{
    ParameterList params;
    for (const Key &key : keys) {
        switch (key.kind) {
        case Kind::Flag: params.addFlag(nameOf(key), flag(nameOf(key))); break;
        case Kind::Text: params.add(nameOf(key), text(nameOf(key))); break;
        case Kind::Trimmed: params.add(nameOf(key), text(nameOf(key)).trimmed()); break;
        }
    }
    return params;
}

} // namespace kvorix::editors::ombrel
