#include "OmbrelParameterForm.h"

#include "DriverParameterSecrets.h"
#include "OmbrelParameters.h"

namespace kvorix::editors::ombrel {

namespace P = driver::ombrel::OmbrelParam;

namespace {

enum class Kind {
    Flag,     // written "true" or "false"
    FlagIfSet, // written "true" when set, else not at all (the parameter text stays as it was without it)
    Text,     // as it stands
    Number,   // as it stands; when not blank a number from min to max
    Trimmed,  // trimmed; when not blank a number from min to max
    Secret,   // shown as the password it is, written scrambled (DriverParameterSecrets)
};

struct Key {
    const char16_t *name;
    Kind kind;
    const char *caption = "";
    int min = 0;
    int max = 0;
};

QString nameOf(const Key &key) { return QString::fromUtf16(key.name); }

// In the order the dialog writes them.
const Key keys[] = {
    {P::MailboxMode, Kind::Flag},         {P::OperationsFile, Kind::Text}, {P::DefaultTimesFile, Kind::Text},
    {P::SaldoFile, Kind::Text},           {P::HistoryFile, Kind::Text},    {P::ReportMissingHistory, Kind::Flag},
    {P::Pop3Server, Kind::Text},
    {P::Pop3Port, Kind::Number, "Port", 1, 65535},
    {P::Pop3User, Kind::Text},
    {P::Pop3Password, Kind::Secret},
    {P::AttachmentMask, Kind::Text},
    {P::KeyIsPartOfCode, Kind::Flag},
    {P::KeyStart, Kind::Trimmed, "Index počátku ID média v kódu karty", 1, 99},
    {P::KeyLength, Kind::Trimmed, "Počet znaků ID média v kódu karty", 1, 99},
    {P::Pop3ClearText, Kind::FlagIfSet},
};

void checkRange(const Key &key, const QString &value)
{
    if (!value.trimmed().isEmpty())
        checkedInteger(nameOf(key), value, key.min, key.max,
                       QStringLiteral("Chybně zadán parametr: \"%1\"!").arg(QString::fromUtf8(key.caption)));
}

} // namespace

void OmbrelParameterForm::load(const ParameterList &params)
{
    for (const Key &key : keys) {
        const QString value = params.value(nameOf(key));
        switch (key.kind) {
        case Kind::Flag:
        case Kind::FlagIfSet: setFlag(nameOf(key), isYesWord(value)); break;
        case Kind::Text:
        case Kind::Number: setText(nameOf(key), value); break;
        case Kind::Trimmed: setText(nameOf(key), value.trimmed()); break;
        case Kind::Secret: setText(nameOf(key), DriverParameterSecrets::opened(value)); break;
        }
    }
}

ParameterList OmbrelParameterForm::store() const
{
    ParameterList params;
    for (const Key &key : keys) {
        switch (key.kind) {
        case Kind::Flag: params.addFlag(nameOf(key), flag(nameOf(key))); break;
        case Kind::FlagIfSet:
            if (flag(nameOf(key)))
                params.addFlag(nameOf(key), true);
            break;
        case Kind::Text: params.add(nameOf(key), text(nameOf(key))); break;
        case Kind::Number:
            checkRange(key, text(nameOf(key)));
            params.add(nameOf(key), text(nameOf(key)));
            break;
        case Kind::Trimmed:
            checkRange(key, text(nameOf(key)));
            params.add(nameOf(key), text(nameOf(key)).trimmed());
            break;
        case Kind::Secret: params.add(nameOf(key), DriverParameterSecrets::sealed(text(nameOf(key)))); break;
        }
    }
    return params;
}

} // namespace kvorix::editors::ombrel
