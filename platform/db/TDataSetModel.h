#pragma once
// A table model over a data set for grids: one column per visible field,
// headers from the display labels, cells edited through the data set. The
// rows are those the data set has read; the view asks for more as it scrolls
// down (canFetchMore, fetchMore), and rows the data set reads on its own
// (navigation, locate) are added as they come.

#include <QAbstractTableModel>
#include <QPointer>

class TDataSet;
class TField;

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(TDataSet *dataSet, QObject *parent = nullptr);

    TDataSet *dataSet() const { return m_dataSet; }
    TField *fieldOfColumn(int column) const;
    int columnOfField(const QString &fieldName) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The error of the last row that could not be read (no exception crosses
    // the event loop); empty when reading went well.
    QString lastError() const { return m_lastError; }

    // Re-reads the columns (after fields were shown or hidden).
    void reset();

signals:
    // A value typed into a cell that its field refused (the cell keeps its
    // value); the message says why.
    void valueRefused(const QString &message);

private:
    void rowChanged();
    void rowsFetched();
    QPointer<TDataSet> m_dataSet;
    QList<TField *> m_columns;
    int m_rowCount = 0; // the rows announced to the views
    QString m_lastError;
};
