#pragma once
// The endpoints as a table model, updated by diff: rows are inserted, changed and removed,
// never reset, so that selection, scroll position and sort survive a refresh.
//
// Every row is in one of three conditions: new (appeared within the last two refreshes,
// shown green), gone (missing from the last one or two reads, shown red, removed on the
// refresh after that) or plain. FMarked holds the keys of the new and gone rows, so that a
// refresh touches only them and the rows its diff names, never the whole table.
#include "connections/ConnectionsDiff.h"

#include <QAbstractTableModel>
#include <QColor>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TConnectionsModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    // Refreshes a row stays marked new or gone.
    static constexpr int MarkedRefreshes = 2;
    enum TRowCondition { RowPlain, RowNew, RowGone };
    // The marked rows' backgrounds and text: light shades with black text on a light
    // palette, dark shades with light text on a dark one, each pair at 4.5:1 or more.
    static QColor NewRowColour(bool Dark = false);
    static QColor GoneRowColour(bool Dark = false);
    static QColor MarkedTextColour(bool Dark = false);
    // Whether the view's palette is dark; the marked rows are drawn again in its shades.
    void SetDarkPalette(bool Dark);
    bool DarkPalette() const { return FDark; }

    explicit TConnectionsModel(QObject* Parent = nullptr);

    // Ages the marks of earlier refreshes, removes rows gone long enough, then applies Diff.
    void Apply(const TConnectionsDiff& Diff);

    const TConnectionRow& RowAt(int Row) const { return FRows[static_cast<std::size_t>(Row)]->Row; }
    TRowCondition ConditionAt(int Row) const;
    // The row of Key, or -1.
    int RowOf(const std::string& Key) const;

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

  private:
    struct TModelRow {
        TConnectionRow Row;
        int Index = 0; // position in FRows
        int New = 0;   // refreshes left shown as new
        int Gone = 0;  // refreshes left shown as gone; the row goes when it reaches 0
    };
    void RemoveRows(std::vector<int> Rows);
    void EmitChanged(std::vector<int> Rows, const QList<int>& Roles);

    std::vector<std::unique_ptr<TModelRow>> FRows;
    std::unordered_map<std::string, TModelRow*> FByKey;
    std::unordered_set<std::string> FMarked;
    bool FDark = false;
};
