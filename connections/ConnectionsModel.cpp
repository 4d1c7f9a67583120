#include "connections/ConnectionsModel.h"

#include <QColor>
#include <algorithm>

TConnectionsModel::TConnectionsModel(QObject* Parent) : QAbstractTableModel(Parent) {}

QColor TConnectionsModel::NewRowColour(bool Dark)
{
    return Dark ? QColor(30, 84, 45) : QColor(198, 239, 206);
}

QColor TConnectionsModel::GoneRowColour(bool Dark)
{
    return Dark ? QColor(110, 30, 42) : QColor(255, 199, 206);
}

QColor TConnectionsModel::MarkedTextColour(bool Dark)
{
    return Dark ? QColor(245, 245, 245) : QColor(Qt::black);
}

void TConnectionsModel::SetDarkPalette(bool Dark)
{
    if (Dark == FDark)
        return;
    FDark = Dark;
    std::vector<int> marked;
    for (const auto& key : FMarked)
        marked.push_back(FByKey.at(key)->Index);
    EmitChanged(std::move(marked), {Qt::BackgroundRole, Qt::ForegroundRole});
}

TConnectionsModel::TRowCondition TConnectionsModel::ConditionAt(int Row) const
{
    const TModelRow& r = *FRows[static_cast<std::size_t>(Row)];
    return r.Gone > 0 ? RowGone : r.New > 0 ? RowNew : RowPlain;
}

int TConnectionsModel::RowOf(const std::string& Key) const
{
    auto it = FByKey.find(Key);
    return it == FByKey.end() ? -1 : it->second->Index;
}

int TConnectionsModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TConnectionsModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : ConnectionsColumnCount;
}

QVariant TConnectionsModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= rowCount() || Index.column() >= ConnectionsColumnCount)
        return {};
    const TModelRow& r = *FRows[static_cast<std::size_t>(Index.row())];
    switch (Role) {
    case Qt::DisplayRole:
        return r.Row.Cells[static_cast<std::size_t>(Index.column())];
    case Qt::BackgroundRole:
        if (r.Gone > 0)
            return GoneRowColour(FDark);
        if (r.New > 0)
            return NewRowColour(FDark);
        return {};
    case Qt::ForegroundRole:
        if (r.Gone > 0 || r.New > 0)
            return MarkedTextColour(FDark);
        return {};
    case Qt::TextAlignmentRole:
        if (Index.column() == ColLocalPort || Index.column() == ColRemotePort || Index.column() == ColPid)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TConnectionsModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole)
        return ConnectionsColumnTitle(Section);
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

void TConnectionsModel::EmitChanged(std::vector<int> Rows, const QList<int>& Roles)
{
    // One signal per run of neighbouring rows: the proxy's work is per signal.
    std::sort(Rows.begin(), Rows.end());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    for (std::size_t i = 0; i < Rows.size();) {
        std::size_t j = i;
        while (j + 1 < Rows.size() && Rows[j + 1] == Rows[j] + 1)
            ++j;
        emit dataChanged(index(Rows[i], 0), index(Rows[j], ConnectionsColumnCount - 1), Roles);
        i = j + 1;
    }
}

void TConnectionsModel::RemoveRows(std::vector<int> Rows)
{
    if (Rows.empty())
        return;
    std::sort(Rows.begin(), Rows.end());
    // Runs from the last one back, so that the earlier rows keep their numbers meanwhile.
    for (std::size_t end = Rows.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && Rows[begin - 1] == Rows[begin] - 1)
            --begin;
        const int first = Rows[begin];
        const int last = Rows[end - 1];
        beginRemoveRows({}, first, last);
        for (int r = first; r <= last; ++r)
            FByKey.erase(FRows[static_cast<std::size_t>(r)]->Row.Key);
        FRows.erase(FRows.begin() + first, FRows.begin() + last + 1);
        endRemoveRows();
        end = begin;
    }
    for (std::size_t i = static_cast<std::size_t>(Rows.front()); i < FRows.size(); ++i)
        FRows[i]->Index = static_cast<int>(i);
}

void TConnectionsModel::Apply(const TConnectionsDiff& Diff)
{
    if (Diff.ReadFailed)
        return;
    const QList<int> colourRoles{Qt::BackgroundRole, Qt::ForegroundRole};
    std::vector<int> recoloured;
    std::vector<int> expired;
    // The marks of earlier refreshes age by one.
    for (auto it = FMarked.begin(); it != FMarked.end();) {
        TModelRow* r = FByKey.at(*it);
        if (r->Gone > 0) {
            if (--r->Gone == 0)
                expired.push_back(r->Index);
        } else if (r->New > 0 && --r->New == 0) {
            recoloured.push_back(r->Index);
        }
        it = r->Gone > 0 || r->New > 0 ? std::next(it) : FMarked.erase(it);
    }
    EmitChanged(std::move(recoloured), colourRoles);
    recoloured.clear();
    RemoveRows(std::move(expired));

    std::vector<int> changed;
    for (const auto& key : Diff.Gone) {
        auto it = FByKey.find(key);
        if (it == FByKey.end() || it->second->Gone > 0)
            continue;
        it->second->Gone = MarkedRefreshes;
        it->second->New = 0;
        FMarked.insert(key);
        recoloured.push_back(it->second->Index);
    }
    for (const auto& row : Diff.Changed) {
        auto it = FByKey.find(row.Key);
        if (it == FByKey.end())
            continue;
        it->second->Row = row;
        changed.push_back(it->second->Index);
    }
    std::vector<const TConnectionRow*> added;
    const int newMark = Diff.First ? 0 : MarkedRefreshes;
    for (const auto& row : Diff.Appeared) {
        auto it = FByKey.find(row.Key);
        if (it == FByKey.end()) {
            added.push_back(&row);
            continue;
        }
        // Back while still shown as gone (a TIME_WAIT pair reused): new again.
        it->second->Row = row;
        it->second->Gone = 0;
        it->second->New = newMark;
        if (newMark)
            FMarked.insert(row.Key);
        changed.push_back(it->second->Index);
    }
    EmitChanged(std::move(recoloured), colourRoles);
    EmitChanged(std::move(changed), {});

    if (!added.empty()) {
        const int first = static_cast<int>(FRows.size());
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        FRows.reserve(FRows.size() + added.size());
        for (const TConnectionRow* row : added) {
            auto r = std::make_unique<TModelRow>();
            r->Row = *row;
            r->Index = static_cast<int>(FRows.size());
            r->New = newMark;
            FByKey.emplace(r->Row.Key, r.get());
            if (newMark)
                FMarked.insert(r->Row.Key);
            FRows.push_back(std::move(r));
        }
        endInsertRows();
    }
}
