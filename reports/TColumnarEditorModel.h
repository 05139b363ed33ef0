#pragma once
// What the columnar report editor does, without its window: the list of
// available fields and the list of the report's items (field columns, line
// breaks and empty columns in definition order), adding, removing and moving
// items, the values of the column panel for a selection and writing them to
// every selected item. The definition is changed in place, key by key.

#include "TColumnarDefinition.h"
#include "TDbTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TGConfigurationContainer;

class TColumnarEditorModel {
public:
    struct Field {
        QString name;
        QString label;
        TFieldType type = TFieldType::String;
        bool readable = true;
    };
    // What a grid shows of a field: its width and alignment (0 left, 1 right, 2 centre).
    struct GridColumn {
        QString field;
        int width = 50;
        int alignment = 0;
    };
    struct Item {
        QString text;  // as the list shows it
        QString child; // the definition's child
        ColumnarDefinition::ItemType type;
    };
    struct Panel {
        bool enabled = false;
        std::optional<QString> title;
        std::optional<ColumnarDefinition::FontKeys> titleFont;
        std::optional<TColor> titleColor, titleBackground;
        std::optional<int> titleAlignment, width, columnAlignment;
        std::optional<TColor> columnColor;
        std::optional<ColumnarDefinition::FontKeys> columnFont;
        std::optional<bool> sum; // none: the selection differs
        bool sumEnabled = false;
    };

    // Drops the field columns whose field is missing from the definition.
    TColumnarEditorModel(TGConfigurationContainer &definition, std::vector<Field> fields, bool fieldRights,
                         std::vector<GridColumn> gridColumns = {});

    const QStringList &available() const { return m_available; }
    const std::vector<Item> &items() const { return m_items; }

    // ">" with the chosen available entries; answers the available entry to select next (-1 for none).
    int addFields(QList<int> chosen);
    int addAllFields();
    // "<" with the chosen items.
    void removeItems(QList<int> chosen);
    void removeAll();
    void newLine();
    void newEmptyColumn();
    // The moves keep the gaps between the selected items; answer the new selection.
    QList<int> moveToTop(QList<int> selected);
    QList<int> moveUp(QList<int> selected);
    QList<int> moveDown(QList<int> selected);
    QList<int> moveToBottom(QList<int> selected);

    Panel panel(const QList<int> &selected) const;
    void setTitle(const QList<int> &selected, const QString &title);
    void setTitleFont(const QList<int> &selected, const ColumnarDefinition::FontKeys &font);
    void setTitleColor(const QList<int> &selected, TColor color);
    void setTitleBackground(const QList<int> &selected, TColor color);
    void setTitleAlignment(const QList<int> &selected, int alignment);
    void setWidth(const QList<int> &selected, int width);
    void setColumnAlignment(const QList<int> &selected, int alignment);
    void setColumnColor(const QList<int> &selected, TColor color);
    void setColumnFont(const QList<int> &selected, const ColumnarDefinition::FontKeys &font);
    void setSum(const QList<int> &selected, bool sum);

    // Margin texts of the page settings: "2,0 cm" is 20 millimetres.
    static int marginMillimetres(const QString &text);
    static QString marginText(int millimetres, QChar decimalSeparator);

private:
    const Field *fieldByName(const QString &name) const;
    const Field *fieldByLabel(const QString &label) const;
    int fieldOrder(const QString &name) const;
    TGConfigurationContainer &child(const Item &item) const;
    // The items of the selection that take the panel (field columns and empty columns).
    std::vector<const Item *> panelItems(const QList<int> &selected) const;
    QList<int> reorder(const QList<int> &selected, int shift);
    void syncDefinitionOrder();
    QString titleDefault(const Item &item) const;

    TGConfigurationContainer &m_def;
    std::vector<Field> m_fields;
    bool m_fieldRights;
    std::vector<GridColumn> m_grid;
    QStringList m_available;
    std::vector<Item> m_items;
};
