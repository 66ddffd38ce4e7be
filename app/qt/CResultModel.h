// The result list's model over a search's entry store: one row per recorded file, in the
// order the search met them, with five columns "Id", "Dossier", "Fichier", "Taille" and
// "Hash". It shows as many rows as it was last told (RowsChanged), so the view hears of
// every change before it reads the new rows; the store's recorded entries never change
// while the search goes on.
#pragma once

#include <QAbstractTableModel>

#include "EntryStore.h"
#include "ResultColumns.h"

class CResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CResultModel(const EntryStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The rows now number count: after those shown so far, or afresh when reset is true.
    void RowsChanged(size_t count, bool reset);

    FileEntry Row(int row) const;

private:
    const EntryStore& m_store;
    int m_shown = 0;
};
