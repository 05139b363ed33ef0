#pragma once
// Named arrangements of a grid's columns ("column settings"), one of them
// current, kept in the configuration container a list window hands in (its
// "\ColumnsSettings"). A setting stores only what differs from the grid as
// designed: per column its position, read-only flag, width, alignment,
// colours, title and visibility, and the grid's two fonts.
//
//   <setting name>/lastSavingDateTime              DateTime
//   <setting name>/DBGrid/TitleFontSize ... FontStyle_fsStrikeOut
//   <setting name>/columns/<field name>/Index, ReadOnly, Width, Alignment,
//       Color, FontColor, TitleCaption, TitleAlignment, TitleColor,
//       TitleFontColor, Visible
//   CurrentColumnsSetting                           String
//
// Colours are stored as RGB values, a system colour turned into its current
// RGB first (on both sides of the comparison with the default).

#include "TGridLayout.h"
#include "TGException.h"

#include <QStringList>
#include <functional>

class TGConfigurationContainer;

class TDBGridColumnsSettings {
public:
    using TColorToRGB = std::function<TColor(TColor)>;
    using TWarning = std::function<void(const QString &)>;

    // Takes the grid's design-time columns and fonts as the defaults. Raises
    // when a designed column is bound to no field.
    TDBGridColumnsSettings(TGConfigurationContainer *container, TGridLayout *grid, const QStringList *keyFieldNames,
                           bool readOnlyByDefault);
    virtual ~TDBGridColumnsSettings();

    // How system colours become RGB (the palette); without one they count as 0.
    void setColorToRGB(TColorToRGB f) { m_toRGB = std::move(f); }
    // The warning shown when a setting would hide every column.
    void setWarning(TWarning f) { m_warning = std::move(f); }

    TGridLayout *grid() const { return m_grid; }
    const TColumnCollection &defaultColumns() const { return m_defaultColumns; }
    const TGridFont &defaultTitleFont() const { return m_defaultTitleFont; }
    const TGridFont &defaultFont() const { return m_defaultFont; }

    void getSettingNames(QStringList &names) const;
    TGConfigurationContainer *createSetting(const QString &name);
    QString getCurrentSettingName() const;
    TGConfigurationContainer *setCurrentSetting(const QString &name);
    TGConfigurationContainer *renameCurrentSetting(const QString &newName);
    TGConfigurationContainer *deleteSetting(const QString &name);

    TGConfigurationContainer *storeGridState(const QString &name);
    TGConfigurationContainer *restoreGridState(const QString &name, bool hideInvisible);
    // Key columns editable only while the grid's data set inserts a record.
    void updateKeyColumnsReadOnly();

    // For the appearance editor's working copy.
    void copyColumns(const TColumnCollection &source, TColumnCollection &target, bool checkFields);
    TGConfigurationContainer *storeColumns(TColumnCollection &columns, const QString &name);
    TGConfigurationContainer *restoreColumns(TColumnCollection &columns, const QString &name, bool hideInvisible);
    void storeFonts(const TGridFont &titleFont, const TGridFont &font, TGConfigurationContainer *setting);
    void loadFonts(TGridFont &titleFont, TGridFont &font, TGConfigurationContainer *setting);
    bool isColumnVisible(const QString &fieldName, TGConfigurationContainer *setting) const;
    void setColumnVisible(const QString &fieldName, TGConfigurationContainer *setting, bool visible);

private:
    TGConfigurationContainer *settingOf(const QString &name) const;
    TGConfigurationContainer *columnContainer(TGConfigurationContainer *setting, const QString &fieldName) const;
    int storedIndex(TGConfigurationContainer *setting, const QString &fieldName, int defaultIndex) const;
    qint32 rgb(TColor c) const;

    TGConfigurationContainer *m_container;
    TGridLayout *m_grid;
    TColumnCollection m_defaultColumns;
    TGridFont m_defaultTitleFont;
    TGridFont m_defaultFont;
    bool m_readOnlyByDefault;
    TColorToRGB m_toRGB;
    TWarning m_warning;
};
