/*
 * Serves the entry store to a Qt view as a flat table. rowCount reports only m_shown rows, and
 * RowsChanged moves that count forward with an insert notice or replaces it with a reset. data
 * reads each row from the store when the view asks, decoding the two name columns and turning
 * numbers into text. Cells and headers take their alignment from the same column table, so a
 * column and its header line up alike.
 */
#include "CResultModel.h"

#include <QFile>

namespace {

QString Name(std::string_view bytes) {
    // Shown in the system's file-name encoding; the entry keeps its bytes as they are.
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool RightAligned(int column) {
    return ResultColumns::kColumns[column].rightAligned;
}
}  // namespace

CResultModel::CResultModel(const EntryStore& store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store) {}

int CResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shown;
}

int CResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ResultColumns::kCount;
}

FileEntry CResultModel::Row(int row) const {
    return m_store.Entry(static_cast<size_t>(row));
}

QVariant CResultModel::data(const QModelIndex& index, int role) const {
    // A row past m_shown, or past what the store now holds, gives an empty value. So a view that
    // asks before it has heard of a change reads nothing rather than an entry it was never told
    // of.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_shown ||
        static_cast<size_t>(index.row()) >= m_store.Count())
        return {};
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(
            (RightAligned(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole) return {};
    // The entry is fetched once per call and only for the display role; alignment requests never
    // touch the store.
    const FileEntry entry = Row(index.row());
    switch (index.column()) {
        case ResultColumns::kId:
            return QString::number(entry.groupId);
        case ResultColumns::kFolder:
            return Name(entry.folder);
        case ResultColumns::kFile:
            return Name(entry.fileName);
        case ResultColumns::kSize:
            return QString::number(static_cast<qlonglong>(entry.size));
        case ResultColumns::kHash:
            return QString::fromStdString(entry.HashText());
        default:
            return {};
    }
}

QVariant CResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ResultColumns::kCount) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(ResultColumns::kColumns[section].title);
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(
            (RightAligned(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    return {};
}

Qt::ItemFlags CResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// A notice can only add rows at the end, so a shrink is handled as a reset. With 10 rows shown, a
// count of 4 resets the list to 4 rows, a count of 15 inserts rows 10 to 14, and a count of 10
// sends nothing.
void CResultModel::RowsChanged(size_t count, bool reset) {
    const int total = static_cast<int>(count);
    if (reset || total < m_shown) {
        beginResetModel();
        m_shown = total;
        endResetModel();
    } else if (total > m_shown) {
        beginInsertRows(QModelIndex(), m_shown, total - 1);
        m_shown = total;
        endInsertRows();
    }
}
