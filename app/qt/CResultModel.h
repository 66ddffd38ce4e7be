// The rows of the result list: one per recorded file, in the order the search met them,
// with five columns "Id", "Dossier", "Fichier", "Taille" and "Hash".
//
// While a search runs, the worker appends to the search's entry list, which this thread
// may not read; the rows shown then are copies handed over in batches (AppendRows). Once
// the worker has ended, ShowEntries points the model at the entry list itself and the
// copies go, so a finished search is held in memory once.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "FileEntry.h"

class CResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kId, kFolder, kFile, kSize, kHash, kColumnCount };
    // Column widths in pixels, in column order.
    static const int kColumnWidths[kColumnCount];

    explicit CResultModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Removes every row and forgets the entry list shown, if any.
    void Clear();
    // Appends copies handed over by the worker, after the rows already shown.
    void AppendRows(std::vector<FileEntry>&& batch);
    // Shows the entry list itself, which must hold the rows shown so far (and may hold
    // more, which are appended) and must stay unchanged until the next Clear.
    void ShowEntries(const std::vector<FileEntry>& entries);

    const FileEntry& Row(int row) const;

private:
    int Count() const;

    std::vector<FileEntry> m_copies;
    const std::vector<FileEntry>* m_entries = nullptr;
};
