#pragma once
// The window's layout keeper: applies the stored design layout of the dock sites it finds
// under its owner, in the order they were created.
#include <QObject>

class TDockPersister : public QObject
{
    Q_OBJECT
  public:
    explicit TDockPersister(QObject* parent = nullptr);
    // Reads each site's pending layout (if any) and lays it out. A layout that cannot be
    // read throws TDockLayoutError to the caller.
    void ApplyDesignLayout();
};
