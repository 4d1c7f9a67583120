#include "controls/dock/PanelShifter.h"

#include "controls/dock/DockSite.h"

TPanelShifter::TPanelShifter(TDockSite* ASite) : FSite(ASite)
{
    connect(&FTimer, &QTimer::timeout, this, &TPanelShifter::Tick);
}

void TPanelShifter::Open(bool AActivate)
{
    if (FState == pssOpening || FState == pssOpened) {
        if (AActivate)
            FActivate = true;
        Step();
        return;
    }
    FState = pssOpening;
    FActivate = AActivate;
    FInactiveCnt = 0;
    FTimer.start(StepInterval);
    Step();
}

void TPanelShifter::Close()
{
    if (FState == pssClosed || FState == pssClosing)
        return;
    FState = pssClosing;
    FActivate = false;
    FTimer.start(StepInterval);
}

void TPanelShifter::SetOpened()
{
    FSteps = 10;
    FState = pssOpened;
    FInactiveCnt = 0;
    FActivate = false;
    FTimer.start(IdleInterval);
}

void TPanelShifter::Reset()
{
    FTimer.stop();
    FState = pssClosed;
    FSteps = 0;
    FInactiveCnt = 0;
    FActivate = false;
}

void TPanelShifter::Step()
{
    if (FUpdating)
        return;
    FUpdating = true;
    const bool activate = FActivate && FSteps > 0;
    if (activate)
        FActivate = false;
    FSite->PositionShiftingPanel(Offset(), activate);
    FUpdating = false;
}

void TPanelShifter::Tick()
{
    switch (FState) {
    case pssOpening:
        if (++FSteps >= 10) {
            FSteps = 10;
            FState = pssOpened;
            FInactiveCnt = 0;
            FTimer.start(IdleInterval);
        }
        Step();
        break;
    case pssClosing:
        if (--FSteps <= 0) {
            FSteps = 0;
            FState = pssClosed;
            FTimer.stop();
            Step();
            FSite->ShiftingClosed();
            return;
        }
        Step();
        break;
    case pssOpened:
        if (FSite->ShiftingPanelInUse())
            FInactiveCnt = 0;
        else if (++FInactiveCnt > IdleLimit)
            Close();
        break;
    case pssClosed:
        FTimer.stop();
        break;
    }
}
