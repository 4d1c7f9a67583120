#pragma once
// Slides a site's auto-hidden panel out of its strip and back: steps of 0.1 every 10 ms,
// then idle checks every 100 ms until the panel has been left alone for about a second.
#include <QObject>
#include <QTimer>

class TDockSite;

class TPanelShifter : public QObject
{
    Q_OBJECT
  public:
    enum TState { pssClosed, pssOpened, pssOpening, pssClosing };

    static constexpr int StepInterval = 10;  // ms between slide steps
    static constexpr int IdleInterval = 100; // ms between idle checks once out
    static constexpr int IdleLimit = 9;      // idle checks beyond which the panel slides in

    explicit TPanelShifter(TDockSite* ASite);

    TState State() const { return FState; }
    double Offset() const { return FSteps / 10.0; } // 0 hidden .. 1 fully out
    int InactiveCount() const { return FInactiveCnt; }

    // Starts opening (or, when already opening or opened, only refreshes the position).
    void Open(bool AActivate);
    // Starts closing from wherever the slide is.
    void Close();
    // Fully out at once, without stepping (the panel being unpinned starts from here).
    void SetOpened();
    // Closed at once: offset 0, timer stopped; the site is not told.
    void Reset();

  private:
    void Tick();
    void Step();

    TDockSite* FSite;
    TState FState = pssClosed;
    int FInactiveCnt = 0;
    int FSteps = 0; // offset in tenths, kept whole so that 10 steps reach exactly 1
    bool FActivate = false;
    bool FUpdating = false;
    QTimer FTimer;
};
