#pragma once
// The properties the designer's panel shows and edits for a band or an
// object of a template: names, texts of the values, and setting a value from
// its text (a value that does not read leaves the property as it was).

#include <QString>
#include <QStringList>
#include <vector>

class TReportBand;
class TReportObject;

namespace DesignerProperties {

struct Property {
    QString name;
    QString value;
    // The values to choose from; empty for free text.
    QStringList choices;
};

// What the panel shows for the name of a property (the name itself when it has no caption).
QString caption(const QString &name);

std::vector<Property> ofObject(const TReportObject &object);
std::vector<Property> ofBand(const TReportBand &band);
// False when the property is unknown or the text is no value of it.
bool setOnObject(TReportObject &object, const QString &name, const QString &value);
bool setOnBand(TReportBand &band, const QString &name, const QString &value);

} // namespace DesignerProperties

class TReportPage;
namespace DesignerProperties {
std::vector<Property> ofPage(const TReportPage &page);
bool setOnPage(TReportPage &page, const QString &name, const QString &value);
} // namespace DesignerProperties
