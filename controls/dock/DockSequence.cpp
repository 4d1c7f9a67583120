#include "controls/dock/DockSequence.h"

#include <algorithm>
#include <cmath>

int RoundHalfEven(double Value)
{
    const double lower = std::floor(Value);
    const double diff = Value - lower;
    double result = lower;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0.0))
        result = lower + 1;
    return static_cast<int>(result);
}

namespace
{

// Proportional shares fill what the others leave of the whole.
void NormaliseProportionalShares(std::vector<TSeqItem>& Items)
{
    double fixedShares = 0, propShares = 0;
    int k = 0;
    for (const auto& item : Items) {
        if (item.Class == TSeqClass::Proportional) {
            propShares += item.Share;
            ++k;
        } else {
            fixedShares += item.Share;
        }
    }
    if (k == 0)
        return;
    for (auto& item : Items) {
        if (item.Class != TSeqClass::Proportional)
            continue;
        item.Share = propShares <= 0 ? (1 - fixedShares) / k : (1 - fixedShares) * item.Share / propShares;
    }
}

// Splits ARest over the proportional items by share; the running total is rounded so the
// parts add up exactly. Items that would fall below the minimum are held there.
void DistributeProportional(std::vector<TSeqItem>& Items, int ARest)
{
    std::vector<size_t> active;
    double shareTotal = 0;
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Class == TSeqClass::Proportional) {
            active.push_back(i);
            shareTotal += Items[i].Share;
        }
    // Each round either settles every item or removes at least one, so this ends.
    while (!active.empty()) {
        double running = 0;
        int previous = 0;
        for (size_t i : active) {
            const double share = shareTotal > 0 ? Items[i].Share / shareTotal : 1.0 / active.size();
            running += ARest * share;
            const int current = RoundHalfEven(running);
            Items[i].Size = current - previous;
            previous = current;
        }
        std::vector<size_t> keep;
        for (size_t i : active) {
            if (Items[i].Size < DockMinZoneSize) {
                Items[i].Size = DockMinZoneSize;
                ARest -= DockMinZoneSize;
                shareTotal -= Items[i].Share;
            } else {
                keep.push_back(i);
            }
        }
        if (keep.size() == active.size())
            break;
        active.swap(keep);
    }
}

} // namespace

void LayoutSequence(std::vector<TSeqItem>& Items, int AExtent)
{
    const int n = static_cast<int>(Items.size());
    if (n == 0)
        return;
    const int L = std::max(0, AExtent - DockZoneSplitterSize * (n - 1));

    if (n * DockMinZoneSize < L) {
        int P = 0, F = 0, k = 0;
        TSeqItem* space = nullptr;
        for (auto& item : Items) {
            item.Size = std::max(item.Size, DockMinZoneSize);
            if (item.Class == TSeqClass::Proportional) {
                P += item.Size;
                ++k;
            } else if (item.Class == TSeqClass::Fixed) {
                F += item.Size;
            } else {
                space = &item;
            }
        }
        int S = 0;
        if (space) {
            space->Size = std::max(DockMinZoneSize, L - F - P);
            space->Share = double(space->Size) / L;
            S = space->Size;
        }
        if (L - DockMinZoneSize * k - S < F) {
            int excess = F - (L - DockMinZoneSize * k - S);
            for (auto& item : Items) {
                if (excess <= 0)
                    break;
                if (item.Class != TSeqClass::Fixed || item.Size <= DockMinZoneSize)
                    continue;
                const int cut = std::min(excess, item.Size - DockMinZoneSize);
                item.Size -= cut;
                excess -= cut;
            }
        } else if (k == 0 && !space && F < L) {
            for (auto& item : Items)
                if (item.Class == TSeqClass::Fixed) {
                    item.Size += L - F;
                    break;
                }
        }
        F = 0;
        for (auto& item : Items)
            if (item.Class == TSeqClass::Fixed) {
                item.Share = double(item.Size) / L;
                F += item.Size;
            }
        NormaliseProportionalShares(Items);
        if (k > 0 && L - S - F != P)
            DistributeProportional(Items, L - S - F);
    } else {
        double running = 0;
        int previous = 0;
        for (auto& item : Items) {
            running += double(L) / n;
            const int current = RoundHalfEven(running);
            item.Size = current - previous;
            previous = current;
            if (item.Class != TSeqClass::Proportional)
                item.Share = 1.0 / n;
        }
        NormaliseProportionalShares(Items);
    }
}
