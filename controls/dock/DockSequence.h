#pragma once
// The sequence layout of a side-by-side or stacked zone: sizes its visible children
// along one extent, keeping the space child elastic and the others proportional.
#include <vector>

enum class TSeqClass { Proportional, Fixed, Space };

struct TSeqItem {
    int Size = 0;     // current extent along the sequence, px; the result on return
    double Share = 0; // share of the sequence (0..1); updated on return
    TSeqClass Class = TSeqClass::Proportional;
};

// Splitter between neighbouring children of a sequence, px.
inline constexpr int DockZoneSplitterSize = 4;
// No child of a sequence is laid out smaller than this while there is room, px.
inline constexpr int DockMinZoneSize = 32;

// Sizes Items within AExtent px (splitters included) and stores the shares back.
void LayoutSequence(std::vector<TSeqItem>& Items, int AExtent);

// Rounds to the nearest integer, halves to even.
int RoundHalfEven(double Value);
