#pragma once
// The floating window of a panel dragged out of its site: a small tool window holding a
// dock site of its own. Closing it hides the panel; showing the panel brings it back.
#include <QWidget>

class TDockSite;

class TDockSiteWindow : public QWidget
{
    Q_OBJECT
  public:
    explicit TDockSiteWindow(QWidget* AOwner);
    TDockSite* Site() const { return FSite; }

  protected:
    void closeEvent(QCloseEvent* Event) override;

  private:
    TDockSite* FSite;
};
