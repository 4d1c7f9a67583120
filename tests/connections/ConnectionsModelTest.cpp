// The Connections model's row bookkeeping when rows leave from the middle: every later
// row is found, changed and removed at the place it has moved to.
#include "connections/ConnectionsModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

TConnectionRow Row(const std::string& Key, const QString& State = QStringLiteral("LISTEN"))
{
    TConnectionRow row;
    row.Key = Key;
    row.Cells[ColProgram] = QString::fromStdString(Key);
    row.Cells[ColState] = State;
    return row;
}

// The keys in row order, as the view sees them.
std::vector<std::string> Keys(const TConnectionsModel& Model)
{
    std::vector<std::string> keys;
    for (int r = 0; r < Model.rowCount(); ++r)
        keys.push_back(Model.data(Model.index(r, ColProgram)).toString().toStdString());
    return keys;
}

// Each row's key leads back to that row.
void ExpectLookupsMatch(const TConnectionsModel& Model)
{
    for (int r = 0; r < Model.rowCount(); ++r)
        EXPECT_EQ(Model.RowOf(Model.RowAt(r).Key), r) << Model.RowAt(r).Key;
}

// Applies Diff and gives the rows each dataChanged named, first to last.
std::vector<std::pair<int, int>> ApplyAndWatch(TConnectionsModel& Model, const TConnectionsDiff& Diff)
{
    QSignalSpy spy(&Model, &QAbstractItemModel::dataChanged);
    Model.Apply(Diff);
    std::vector<std::pair<int, int>> spans;
    for (const QList<QVariant>& signal : spy)
        spans.emplace_back(signal[0].value<QModelIndex>().row(), signal[1].value<QModelIndex>().row());
    return spans;
}

} // namespace

TEST(ConnectionsModel, LaterRowsAreFoundWhereTheyMovedAfterRowsLeaveTheMiddle)
{
    TConnectionsModel model;
    TConnectionsDiff first;
    first.First = true;
    for (const char* key : {"a", "b", "c", "d", "e", "f", "g"})
        first.Appeared.push_back(Row(key));
    model.Apply(first);

    // b and d close: shown gone for two refreshes, then removed together.
    TConnectionsDiff closed;
    closed.Gone = {"b", "d"};
    model.Apply(closed);
    model.Apply({});
    TConnectionsDiff change;
    change.Changed = {Row("f", QStringLiteral("CLOSE_WAIT"))};
    change.Gone = {"g"};
    const auto spans = ApplyAndWatch(model, change);
    ASSERT_EQ(Keys(model), (std::vector<std::string>{"a", "c", "e", "f", "g"}));
    ExpectLookupsMatch(model);
    // g is recoloured at its new row 4 and f changed at row 3, each signal naming its row.
    EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{4, 4}, {3, 3}}));
    EXPECT_EQ(model.data(model.index(3, ColState)).toString(), QStringLiteral("CLOSE_WAIT"));
    EXPECT_EQ(model.ConditionAt(4), TConnectionsModel::RowGone);

    // c leaves next, then g: each time the right row goes and the rest stay found.
    TConnectionsDiff closeC;
    closeC.Gone = {"c"};
    model.Apply(closeC);
    model.Apply({}); // g, gone two refreshes, is removed
    ASSERT_EQ(Keys(model), (std::vector<std::string>{"a", "c", "e", "f"}));
    ExpectLookupsMatch(model);
    model.Apply({}); // c is removed
    ASSERT_EQ(Keys(model), (std::vector<std::string>{"a", "e", "f"}));
    ExpectLookupsMatch(model);
    TConnectionsDiff changeE;
    changeE.Changed = {Row("e", QStringLiteral("ESTABLISHED"))};
    EXPECT_EQ(ApplyAndWatch(model, changeE), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(model.data(model.index(1, ColState)).toString(), QStringLiteral("ESTABLISHED"));
}
