#include "CResultModel.h"

#include <QFile>
#include <iterator>

namespace {
const char* const kHeaders[CResultModel::kColumnCount] = {"Id", "Dossier", "Fichier", "Taille",
                                                          "Hash"};

QString Name(const std::string& bytes) {
    // Shown in the system's file-name encoding; the entry keeps its bytes as they are.
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool RightAligned(int column) {
    return column == CResultModel::kId || column == CResultModel::kSize;
}
}  // namespace

const int CResultModel::kColumnWidths[kColumnCount] = {45, 100, 195, 70, 210};

CResultModel::CResultModel(QObject* parent) : QAbstractTableModel(parent) {}

int CResultModel::Count() const {
    return static_cast<int>(m_entries != nullptr ? m_entries->size() : m_copies.size());
}

int CResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int CResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

const FileEntry& CResultModel::Row(int row) const {
    return m_entries != nullptr ? (*m_entries)[static_cast<size_t>(row)]
                                : m_copies[static_cast<size_t>(row)];
}

QVariant CResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= Count()) return {};
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(
            (RightAligned(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole) return {};
    const FileEntry& entry = Row(index.row());
    switch (index.column()) {
        case kId:
            return QString::number(entry.groupId);
        case kFolder:
            return Name(entry.folder);
        case kFile:
            return Name(entry.fileName);
        case kSize:
            return QString::number(static_cast<qlonglong>(entry.size));
        case kHash:
            return QString::fromStdString(entry.hash);
        default:
            return {};
    }
}

QVariant CResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(kHeaders[section]);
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

void CResultModel::Clear() {
    beginResetModel();
    std::vector<FileEntry>().swap(m_copies);
    m_entries = nullptr;
    endResetModel();
}

void CResultModel::AppendRows(std::vector<FileEntry>&& batch) {
    if (batch.empty() || m_entries != nullptr) return;
    const int first = Count();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.size()) - 1);
    if (m_copies.empty()) {
        m_copies.swap(batch);
    } else {
        m_copies.insert(m_copies.end(), std::make_move_iterator(batch.begin()),
                        std::make_move_iterator(batch.end()));
    }
    endInsertRows();
}

void CResultModel::ShowEntries(const std::vector<FileEntry>& entries) {
    const int shown = Count();
    const int total = static_cast<int>(entries.size());
    if (total < shown) {
        // Not the list the rows came from: show it afresh.
        beginResetModel();
        std::vector<FileEntry>().swap(m_copies);
        m_entries = &entries;
        endResetModel();
        return;
    }
    // The rows shown so far are equal to the first entries: only the source changes.
    const bool more = total > shown;
    if (more) beginInsertRows(QModelIndex(), shown, total - 1);
    m_entries = &entries;
    std::vector<FileEntry>().swap(m_copies);
    if (more) endInsertRows();
}
