/*
 * Keeps named arrangements of a grid's columns and fonts in a container tree and applies them back
 * to the grid. The constructor copies the designed columns to m_defaultColumns and refills the
 * grid with copies of them, so later stores and restores measure against that design. Storing
 * passes each value together with its designed one. Restoring starts again from the designed
 * columns, lays the stored values over them, moves them to their stored places and last of all
 * drops the hidden ones. The linkedColumn pointers tie a column to its designed counterpart, and
 * one string entry names the arrangement in use.
 */
#include "TDBGridColumnsSettings.h"

#include "TDataSet.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

#include <set>

namespace {

// Sits beside the settings as a plain string; getSettingNames lists containers only and so does
// not report it as a setting.
const QString kCurrentColumns = QStringLiteral("CurrentColumnsSetting");

// A child container, created when asked; none when absent (or not a container).
TGConfigurationContainer *child(TGConfigurationContainer *parent, const QString &name, bool create)
{
    // Passing nullptr through lets calls be nested: a missing outer level makes the inner look-up
    // give nullptr too.
    if (!parent)
        return nullptr;
    TGConfigurationContainer *e = parent->currentFindElement(name);
    // An element of this name that is no container gives nullptr even with create set, so a plain
    // value is not replaced.
    if (e)
        return e->isContainer() ? e : nullptr;
    if (!create)
        return nullptr;
    // The new container is handed over to the parent, so the pointer to return has to be looked up
    // again.
    parent->currentAddItem(name, TGConfigurationContainer::Create());
    return parent->currentFindElement(name);
}

// The prefix keeps two fonts apart in one container: "TitleFont" gives TitleFontSize, "Font" gives
// FontSize. loadFont must use the same keys and the same defaults, or a value left out as
// unchanged would read back differently.
void storeFont(TGConfigurationContainer *c, const QString &prefix, const TGridFont &f, const TGridFont &d)
{
    c->currentSetIntegerDefault(prefix + QStringLiteral("Size"), f.size, d.size);
    c->currentSetIntegerDefault(prefix + QStringLiteral("Charset"), f.charset, d.charset);
    c->currentSetStringDefault(prefix + QStringLiteral("Name"), f.name, d.name);
    c->currentSetBooleanDefault(prefix + QStringLiteral("Style_fsBold"), f.bold, d.bold);
    c->currentSetBooleanDefault(prefix + QStringLiteral("Style_fsItalic"), f.italic, d.italic);
    c->currentSetBooleanDefault(prefix + QStringLiteral("Style_fsUnderline"), f.underline, d.underline);
    c->currentSetBooleanDefault(prefix + QStringLiteral("Style_fsStrikeOut"), f.strikeOut, d.strikeOut);
}

void loadFont(const TGConfigurationContainer *c, const QString &prefix, TGridFont &f, const TGridFont &d)
{
    f.size = c->currentGetIntegerDefault(prefix + QStringLiteral("Size"), d.size);
    f.charset = c->currentGetIntegerDefault(prefix + QStringLiteral("Charset"), d.charset);
    f.name = c->currentGetStringDefault(prefix + QStringLiteral("Name"), d.name);
    f.bold = c->currentGetBooleanDefault(prefix + QStringLiteral("Style_fsBold"), d.bold);
    f.italic = c->currentGetBooleanDefault(prefix + QStringLiteral("Style_fsItalic"), d.italic);
    f.underline = c->currentGetBooleanDefault(prefix + QStringLiteral("Style_fsUnderline"), d.underline);
    f.strikeOut = c->currentGetBooleanDefault(prefix + QStringLiteral("Style_fsStrikeOut"), d.strikeOut);
}

} // namespace

// The designed columns are copied first, the key columns are marked in that copy, and only then is
// the grid refilled from it. The grid's columns thus carry the key marks and link to
// m_defaultColumns. When the check for unbound columns throws, the grid's collection has not been
// replaced yet.
TDBGridColumnsSettings::TDBGridColumnsSettings(TGConfigurationContainer *container, TGridLayout *grid,
                                               const QStringList *keyFieldNames, bool readOnlyByDefault)
    : m_container(container), m_grid(grid), m_defaultTitleFont(grid->titleFont), m_defaultFont(grid->dataFont),
      m_readOnlyByDefault(readOnlyByDefault)
{
    copyColumns(grid->columns, m_defaultColumns, true);
    if (keyFieldNames) {
        for (auto &c : m_defaultColumns) {
            // A look-up column is judged by the field it looks up through, because that field, not
            // the look-up itself, is what the key list names.
            const bool lookup = c->field && c->field->fieldKind() == TFieldKind::Lookup;
            const QString key = lookup ? c->field->keyFields() : c->fieldName;
            if (keyFieldNames->contains(key, Qt::CaseInsensitive)) {
                c->readOnly = true;
                c->isKeyColumn = true;
            }
        }
    }
    grid->customized = true;
    copyColumns(m_defaultColumns, grid->columns, false);
}

TDBGridColumnsSettings::~TDBGridColumnsSettings() = default;

qint32 TDBGridColumnsSettings::rgb(TColor c) const
{
    // Values up to 0xFFFFFF are already RGB and pass unchanged; from 0x1000000 up the conversion
    // function decides.
    if (c < 0x1000000)
        return qint32(c);
    return m_toRGB ? qint32(m_toRGB(c)) : 0;
}

// Sets the links both ways, on the source as well although it is passed as const, since the
// collection holds pointers. A source column remembers only its latest copy: copying
// m_defaultColumns again turns its links away from the copy made before. The target is cleared
// first, so it must be another collection than the source.
void TDBGridColumnsSettings::copyColumns(const TColumnCollection &source, TColumnCollection &target, bool checkFields)
{
    target.clear();
    for (const auto &s : source) {
        if (checkFields && !s->field)
            throw TGException(QStringLiteral("Sloupec: \"%1\" v DBGridu ve formuláři: \"%2\", nemá vazbu na žádnou "
                                             "položku dataSetu!")
                                  .arg(s->titleCaption, m_grid->ownerClassName));
        auto c = std::make_unique<TExtendedColumn>();
        c->assignProperties(*s);
        c->linkedColumn = s.get();
        s->linkedColumn = c.get();
        c->isKeyColumn = s->isKeyColumn;
        target.push_back(std::move(c));
    }
}

TGConfigurationContainer *TDBGridColumnsSettings::settingOf(const QString &name) const
{
    return name.isEmpty() ? nullptr : child(m_container, name, false);
}

// Creates the missing levels, and restoreColumns comes through here as well, so even reading a
// setting can add empty column containers to it.
TGConfigurationContainer *TDBGridColumnsSettings::columnContainer(TGConfigurationContainer *setting,
                                                                  const QString &fieldName) const
{
    return child(child(setting, QStringLiteral("columns"), true), fieldName, true);
}

// Creates nothing on the way. A missing column, a missing Index and a container exception all give
// defaultIndex.
int TDBGridColumnsSettings::storedIndex(TGConfigurationContainer *setting, const QString &fieldName,
                                        int defaultIndex) const
{
    try {
        const TGConfigurationContainer *columns = child(setting, QStringLiteral("columns"), false);
        const TGConfigurationContainer *column = child(const_cast<TGConfigurationContainer *>(columns), fieldName, false);
        return column ? column->currentGetIntegerDefault(QStringLiteral("Index"), defaultIndex) : defaultIndex;
    } catch (const TGContainerException &) {
        return defaultIndex;
    }
}

void TDBGridColumnsSettings::getSettingNames(QStringList &names) const
{
    names.clear();
    for (int i = 0; i < m_container->currentGetCountOfElements(); ++i)
        if (m_container->currentGetElement(i)->isContainer())
            names.append(m_container->currentGetNameOfElement(i));
}

TGConfigurationContainer *TDBGridColumnsSettings::createSetting(const QString &name)
{
    // The check covers plain values too, not only settings, so a name used by any element of the
    // container is refused.
    if (m_container->currentIndexOf(name) >= 0)
        throw TGException(QStringLiteral("Nastavení sloupců s názvem: \"%1\" nelze vytvořit. Nastavení sloupců s "
                                         "takovým názvem již existuje!").arg(name));
    TGConfigurationContainer *s = child(m_container, name, true);
    // The new setting becomes the current one at once; being empty, it stands for the grid as
    // designed.
    m_container->currentSetStringDefault(kCurrentColumns, name, QString());
    return s;
}

QString TDBGridColumnsSettings::getCurrentSettingName() const
{
    return m_container->currentGetStringDefault(kCurrentColumns, QString());
}

// An empty name means that no setting is current and gives nullptr. The name is checked before
// anything is written, so a failed call leaves the previous choice in place.
TGConfigurationContainer *TDBGridColumnsSettings::setCurrentSetting(const QString &name)
{
    TGConfigurationContainer *s = nullptr;
    if (!name.isEmpty()) {
        s = settingOf(name);
        if (!s)
            throw TGException(QStringLiteral("Nastavení sloupců s názvem: \"%1\" nelze nastavit jako aktuální, "
                                             "nastavení s takovým názvem neexistuje!").arg(name));
    }
    m_container->currentSetStringDefault(kCurrentColumns, name, QString());
    return s;
}

TGConfigurationContainer *TDBGridColumnsSettings::renameCurrentSetting(const QString &newName)
{
    const QString current = getCurrentSettingName();
    if (current.isEmpty() || !settingOf(current))
        throw TGException(methodErrorPrefix(QStringLiteral("TDBGridColumnsSettings.renameCurrentSetting"))
                          + QStringLiteral(" Není nastaveno aktulní nastavení sloupců!"));
    try {
        m_container->currentRenameItem(current, newName);
    } catch (const TGContainerException &) {
        throw TGException(QStringLiteral("Aktulní nastavení sloupců s názvem: \"%1\" nelze přejmenovat na: \"%2\", "
                                         "nastavení sloupců s takovým názvem již existuje!").arg(current, newName));
    }
    // The entry still holds the old name after the rename; without this line the next
    // getCurrentSettingName would name a setting that is gone.
    m_container->currentSetStringDefault(kCurrentColumns, newName, QString());
    return settingOf(newName);
}

TGConfigurationContainer *TDBGridColumnsSettings::deleteSetting(const QString &name)
{
    if (!settingOf(name))
        throw TGException(QStringLiteral("Nastavení sloupců s názvem: \"%1\" nelze zrušit. Nastavení sloupců s "
                                         "takovým názvem neexistuje!").arg(name));
    m_container->currentDeleteItem(name);
    // The entry goes whichever setting was deleted, and the first remaining setting becomes
    // current. With none left there is no current setting and the result is nullptr.
    m_container->currentDeleteItem(kCurrentColumns);
    QStringList names;
    getSettingNames(names);
    if (names.isEmpty())
        return nullptr;
    return setCurrentSetting(names.first());
}

// Writes nothing and returns nullptr for an empty name or no columns; a name without a setting
// raises, as settings are made by createSetting only. The columns may be the grid's own or a
// working copy.
TGConfigurationContainer *TDBGridColumnsSettings::storeColumns(TColumnCollection &columns, const QString &name)
{
    if (name.isEmpty() || columns.empty())
        return nullptr;
    TGConfigurationContainer *setting = settingOf(name);
    if (!setting)
        throw TGException(QStringLiteral("Aktuální stav sloupců nelze uložit do nastavení sloupců s názvem: \"%1\". "
                                         "Nastavení sloupců s takovým názvem neexistuje!").arg(name));
    setting->currentSetDateTime(QStringLiteral("lastSavingDateTime"), Now(), true);

    // The link finds the designed column directly. It fails for a copy made from other columns
    // than m_defaultColumns, whose links point to those, and then the field name decides. The
    // result is -1 when neither finds one.
    auto defaultIndexOf = [this](const TExtendedColumn &c) {
        for (size_t i = 0; i < m_defaultColumns.size(); ++i)
            if (m_defaultColumns[i].get() == c.linkedColumn)
                return int(i);
        for (size_t i = 0; i < m_defaultColumns.size(); ++i)
            if (m_defaultColumns[i]->fieldName.compare(c.fieldName, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    std::vector<int> indexes(columns.size());
    // With as many columns as designed none is hidden, so the present order gives the places
    // directly.
    if (columns.size() == m_defaultColumns.size()) {
        for (size_t i = 0; i < columns.size(); ++i)
            indexes[i] = int(i);
    } else {
        // Hidden columns keep their stored places; the shown ones take the
        // places they had, in their present order.
        std::set<int> used;
        // Example: A, B, C, D are designed, B is hidden and D, A, C are shown. Their places 3, 0,
        // 2 are collected as 0, 2, 3 and handed out in the present order: D gets 0, A gets 2, C
        // gets 3. Place 1 stays with B, which therefore returns between D and A when shown again.
        for (const auto &c : columns) {
            int v = storedIndex(setting, c->fieldName, defaultIndexOf(*c));
            // Two columns can claim one place when only some have a stored Index. The later one
            // moves behind the highest place taken: with 0 and 4 in use, a second 0 becomes 5.
            // This keeps one place per column, which the loop below relies on.
            if (used.count(v))
                v = *used.rbegin() + 1;
            used.insert(v);
        }
        size_t i = 0;
        for (int v : used)
            indexes[i++] = v;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const TExtendedColumn &c = *columns[i];
        const int d = defaultIndexOf(c);
        // A column without a designed counterpart is compared with itself, so its width, colours
        // and title count as unchanged.
        const TExtendedColumn *def = d >= 0 ? m_defaultColumns[size_t(d)].get() : &c;
        TGConfigurationContainer *cc = columnContainer(setting, c.fieldName);
        cc->currentSetIntegerDefault(QStringLiteral("Index"), indexes[i], d);
        // The default must be the same expression as in restoreColumns. In a grid that is
        // read-only by default, it is the editable column that differs and has to be stored.
        cc->currentSetBooleanDefault(QStringLiteral("ReadOnly"), c.readOnly, m_readOnlyByDefault || def->readOnly);
        cc->currentSetIntegerDefault(QStringLiteral("Width"), c.width, def->width);
        cc->currentSetIntegerDefault(QStringLiteral("Alignment"), c.alignment, def->alignment);
        cc->currentSetIntegerDefault(QStringLiteral("Color"), rgb(c.color), rgb(def->color));
        cc->currentSetIntegerDefault(QStringLiteral("FontColor"), rgb(c.fontColor), rgb(def->fontColor));
        cc->currentSetStringDefault(QStringLiteral("TitleCaption"), c.titleCaption, def->titleCaption);
        cc->currentSetIntegerDefault(QStringLiteral("TitleAlignment"), c.titleAlignment, def->titleAlignment);
        cc->currentSetIntegerDefault(QStringLiteral("TitleColor"), rgb(c.titleColor), rgb(def->titleColor));
        cc->currentSetIntegerDefault(QStringLiteral("TitleFontColor"), rgb(c.titleFontColor), rgb(def->titleFontColor));
    }
    return setting;
}

TGConfigurationContainer *TDBGridColumnsSettings::restoreColumns(TColumnCollection &columns, const QString &name,
                                                                 bool hideInvisible)
{
    // Comes before the checks, so an empty or unknown name also leaves the designed columns
    // behind, the unknown one with an exception. It also renews the links that the ordering below
    // searches by.
    copyColumns(m_defaultColumns, columns, false);
    if (name.isEmpty())
        return nullptr;
    TGConfigurationContainer *setting = settingOf(name);
    if (!setting)
        throw TGException(QStringLiteral("Stav sloupců nelze obnovit z nastavení sloupců s názvem: \"%1\". Nastavení "
                                         "sloupců s takovým názvem neexistuje!").arg(name));
    if (columns.empty())
        return setting;
    for (size_t i = 0; i < columns.size(); ++i) {
        TExtendedColumn &c = *columns[i];
        // Equal indexes still mean the same column here, as nothing has been moved or removed
        // since the copy.
        const TExtendedColumn &def = *m_defaultColumns[i];
        // A container exception ends the reading of this column only: values already read stay,
        // the rest keep the designed ones, and the loop goes on.
        try {
            const TGConfigurationContainer *cc = columnContainer(setting, c.fieldName);
            c.readOnly = cc->currentGetBooleanDefault(QStringLiteral("ReadOnly"), m_readOnlyByDefault || def.readOnly);
            c.width = cc->currentGetIntegerDefault(QStringLiteral("Width"), def.width);
            c.alignment = cc->currentGetIntegerDefault(QStringLiteral("Alignment"), def.alignment);
            // The default is converted as well, so a restored column holds a fixed RGB value even
            // where the design names a system colour.
            c.color = TColor(cc->currentGetIntegerDefault(QStringLiteral("Color"), rgb(def.color)));
            c.fontColor = TColor(cc->currentGetIntegerDefault(QStringLiteral("FontColor"), rgb(def.fontColor)));
            c.titleCaption = cc->currentGetStringDefault(QStringLiteral("TitleCaption"), def.titleCaption);
            c.titleAlignment = cc->currentGetIntegerDefault(QStringLiteral("TitleAlignment"), def.titleAlignment);
            c.titleColor = TColor(cc->currentGetIntegerDefault(QStringLiteral("TitleColor"), rgb(def.titleColor)));
            c.titleFontColor =
                TColor(cc->currentGetIntegerDefault(QStringLiteral("TitleFontColor"), rgb(def.titleFontColor)));
        } catch (const TGContainerException &) {
        }
    }
    const int last = int(columns.size()) - 1;
    // Each designed column is swapped into its stored place. With distinct places, a later swap
    // does not disturb a column already placed. Example: A, B, C with places 2, 0, 1. A goes to 2,
    // giving C, B, A; B goes to 0, giving B, C, A; C already stands at 1.
    for (size_t i = 0; i < m_defaultColumns.size(); ++i) {
        const TExtendedColumn &def = *m_defaultColumns[i];
        // A stored place can lie beyond the end, for instance after the duplicate rule of
        // storeColumns; with four columns, place 7 becomes 3.
        int wanted = std::min(storedIndex(setting, def.fieldName, int(i)), last);
        int current = -1;
        for (size_t k = 0; k < columns.size(); ++k)
            if (columns[k].get() == def.linkedColumn)
                current = int(k);
        current = std::min(current, last);
        if (wanted < 0 || current < 0 || wanted == current)
            continue;
        std::swap(columns[size_t(wanted)], columns[size_t(current)]);
    }
    if (hideInvisible) {
        bool visibleAfter = false;
        // Runs backwards so that erasing a column does not shift those still to be checked. It
        // must follow the ordering, which needs the hidden columns present.
        for (int i = last; i >= 0; --i) {
            TExtendedColumn &c = *columns[size_t(i)];
            if (isColumnVisible(c.fieldName, setting)) {
                visibleAfter = true;
                continue;
            }
            // Reached when every column is hidden: the others are erased by now, so the first one
            // stays. The setting itself is changed too, and the warning does not come again at the
            // next restore.
            if (i == 0 && !visibleAfter) {
                if (m_warning)
                    m_warning(QStringLiteral("Alespoň jeden sloupec musí zůstat viditelný.\r\nSlupec: \"%1\" bude "
                                             "nastaven jako viditelný!").arg(c.titleCaption));
                setColumnVisible(c.fieldName, setting, true);
                continue;
            }
            columns.erase(columns.begin() + i);
        }
    }
    return setting;
}

void TDBGridColumnsSettings::storeFonts(const TGridFont &titleFont, const TGridFont &font,
                                        TGConfigurationContainer *setting)
{
    TGConfigurationContainer *c = child(setting, QStringLiteral("DBGrid"), true);
    if (!c)
        return;
    storeFont(c, QStringLiteral("TitleFont"), titleFont, m_defaultTitleFont);
    storeFont(c, QStringLiteral("Font"), font, m_defaultFont);
}

// Without a setting the fonts stay as they are. After a container exception the properties read so
// far remain changed.
void TDBGridColumnsSettings::loadFonts(TGridFont &titleFont, TGridFont &font, TGConfigurationContainer *setting)
{
    try {
        const TGConfigurationContainer *c = child(setting, QStringLiteral("DBGrid"), true);
        if (!c)
            return;
        loadFont(c, QStringLiteral("TitleFont"), titleFont, m_defaultTitleFont);
        loadFont(c, QStringLiteral("Font"), font, m_defaultFont);
    } catch (const TGContainerException &) {
    }
}

// Visible is the default at every level: no setting, no entry for the column and a container
// exception all give true.
bool TDBGridColumnsSettings::isColumnVisible(const QString &fieldName, TGConfigurationContainer *setting) const
{
    try {
        const TGConfigurationContainer *c = child(child(setting, QStringLiteral("columns"), false), fieldName, false);
        return c ? c->currentGetBooleanDefault(QStringLiteral("Visible"), true) : true;
    } catch (const TGContainerException &) {
        return true;
    }
}

void TDBGridColumnsSettings::setColumnVisible(const QString &fieldName, TGConfigurationContainer *setting, bool visible)
{
    if (TGConfigurationContainer *c = columnContainer(setting, fieldName))
        c->currentSetBooleanDefault(QStringLiteral("Visible"), visible, true);
}

// Raises through storeColumns when the named setting does not exist. A grid without columns gives
// nullptr, yet its fonts are still stored.
TGConfigurationContainer *TDBGridColumnsSettings::storeGridState(const QString &name)
{
    TGConfigurationContainer *setting = storeColumns(m_grid->columns, name);
    if (TGConfigurationContainer *s = settingOf(name))
        storeFonts(m_grid->titleFont, m_grid->dataFont, s);
    return setting;
}

// An empty name brings back the designed fonts and columns and returns nullptr. An unknown name
// does the same but then raises from restoreColumns.
TGConfigurationContainer *TDBGridColumnsSettings::restoreGridState(const QString &name, bool hideInvisible)
{
    if (TGConfigurationContainer *s = settingOf(name))
        loadFonts(m_grid->titleFont, m_grid->dataFont, s);
    else
        m_grid->titleFont = m_defaultTitleFont, m_grid->dataFont = m_defaultFont;
    return restoreColumns(m_grid->columns, name, hideInvisible);
}

// Overrides the ReadOnly value a setting gave the key columns, so it has to run again after each
// restore and whenever the data set enters or leaves insertion. Without a data set they are
// read-only.
void TDBGridColumnsSettings::updateKeyColumnsReadOnly()
{
    if (m_grid->columns.empty())
        return;
    const bool inserting = m_grid->dataSet && m_grid->dataSet->state() == TDataSetState::Insert;
    for (auto &c : m_grid->columns)
        if (c->isKeyColumn)
            c->readOnly = !inserting;
}
