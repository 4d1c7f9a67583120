#include "controls/dock/DockZoneTree.h"

#include "controls/dock/DockPanel.h"
#include "controls/dock/DockSequence.h"
#include "controls/dock/DockSite.h"

#include <QFontMetrics>
#include <algorithm>

TDockZoneTree::TDockZoneTree(TDockSite* ASite) : FSite(ASite), FRoot(std::make_unique<TDockZone>(this)) {}

TDockZoneTree::~TDockZoneTree()
{
    FSpace = nullptr;
    FRoot.reset();
}

void TDockZoneTree::Clear()
{
    FSpace = nullptr;
    for (auto& list : FAutoHideZones)
        list.clear();
    FRoot = std::make_unique<TDockZone>(this);
}

namespace
{
// The child takes over its parent's place: panel or children, kind, auto-hide flag and page.
void AbsorbOnlyChild(TDockZoneTree* ATree, TDockZone* AZone)
{
    std::unique_ptr<TDockZone> child = AZone->TakeZone(0);
    const bool wasSpace = ATree->Space() == child.get();
    AZone->SetKind(child->Kind());
    AZone->SetAutoHide(child->AutoHide());
    if (TDockPanel* panel = child->Panel()) {
        child->SetPanel(nullptr);
        AZone->SetPanel(panel);
    }
    TDockZone* activePage = child->ActivePage();
    while (child->ZoneCount() > 0)
        AZone->InsertZone(AZone->ZoneCount(), child->TakeZone(0));
    AZone->SetActivePage(activePage);
    if (wasSpace)
        ATree->SetSpace(AZone);
}
} // namespace

bool TDockZoneTree::NormalizeZone(TDockZone* AZone)
{
    bool changed = false;
    for (int i = AZone->ZoneCount() - 1; i >= 0; --i) {
        TDockZone* child = AZone->Zone(i);
        changed |= NormalizeZone(child);
        if (child->IsEmpty() && !child->IsSpace()) {
            AZone->TakeZone(i);
            changed = true;
        }
    }
    if (AZone == FRoot.get() && AZone->ZoneCount() == 1 && AZone->Zone(0)->IsEmptySpace()) {
        AZone->TakeZone(0);
        changed = true;
    }
    if (AZone->ZoneCount() == 1) {
        AbsorbOnlyChild(this, AZone);
        changed = true;
    }
    if (AZone->Kind() == TZoneKind::zkTabs && FSpace && FSpace->Parent() == AZone) {
        FSpace = AZone;
        changed = true;
    }
    return changed;
}

void TDockZoneTree::Normalize()
{
    // Each pass removes or merges at least one zone, so the tree settles quickly.
    for (int pass = 0; pass < 64 && NormalizeZone(FRoot.get()); ++pass) {
    }
    if (FSpace == FRoot.get())
        FSpace = nullptr;
}

void TDockZoneTree::AssignEdges()
{
    for (auto& list : FAutoHideZones)
        list.clear();
    FRoot->SetAutoHide(false);
    AssignEdges(FRoot.get(), TDockEdge::None);
}

void TDockZoneTree::AssignEdges(TDockZone* AZone, TDockEdge AEdge)
{
    AZone->SetAutoHideSide(AEdge);
    if (AZone->AutoHide() && AEdge != TDockEdge::None && AZone->Parent() && !AZone->Parent()->IsAutoHidden())
        FAutoHideZones[static_cast<size_t>(AEdge)].push_back(AZone);
    const bool sequence = AZone->Kind() == TZoneKind::zkHorz || AZone->Kind() == TZoneKind::zkVert;
    if (sequence && AZone->ContainsSpace()) {
        const bool horz = AZone->Kind() == TZoneKind::zkHorz;
        const TDockEdge nearEdge = horz ? TDockEdge::Left : TDockEdge::Top;
        const TDockEdge farEdge = horz ? TDockEdge::Right : TDockEdge::Bottom;
        TDockEdge edge = nearEdge;
        for (int i = 0; i < AZone->ZoneCount(); ++i) {
            TDockZone* child = AZone->Zone(i);
            if (child->ContainsSpace()) {
                AssignEdges(child, TDockEdge::None);
                edge = farEdge;
            } else {
                AssignEdges(child, edge);
            }
        }
    } else {
        for (int i = 0; i < AZone->ZoneCount(); ++i)
            AssignEdges(AZone->Zone(i), AEdge);
    }
}

const std::vector<TDockZone*>& TDockZoneTree::AutoHideZones(TDockEdge AEdge) const
{
    return FAutoHideZones[static_cast<size_t>(AEdge)];
}

std::vector<TDockZone*> TDockZoneTree::AutoHidePanelZones(TDockEdge AEdge) const
{
    std::vector<TDockZone*> all, visible;
    for (TDockZone* zone : AutoHideZones(AEdge))
        zone->CollectPanelZones(all);
    for (TDockZone* zone : all)
        if (zone->Panel()->PanelVisible())
            visible.push_back(zone);
    return visible;
}

void TDockZoneTree::HideSubtree(TDockZone* AZone)
{
    AZone->SetShowing(false);
    AZone->ClearLayoutParts();
    if (TDockPanel* panel = AZone->Panel()) {
        if (panel->parentWidget() != FSite)
            panel->setParent(FSite);
        panel->UpdateLayout();
        if (panel != FSite->ShiftingPanel())
            panel->hide();
    }
    for (int i = 0; i < AZone->ZoneCount(); ++i)
        HideSubtree(AZone->Zone(i));
}

void TDockZoneTree::LayoutZone(TDockZone* AZone, const QRect& R)
{
    AZone->SetBounds(R);
    AZone->ClearLayoutParts();
    switch (AZone->Kind()) {
    case TZoneKind::zkPanel: {
        TDockPanel* panel = AZone->Panel();
        if (!panel)
            return;
        if (panel->parentWidget() != FSite)
            panel->setParent(FSite);
        if (AZone->Showing() && panel->PanelVisible()) {
            panel->setGeometry(R);
            panel->UpdateLayout();
            panel->show();
        } else {
            if (!AZone->IsAutoHidden())
                panel->setGeometry(R);
            panel->UpdateLayout();
            if (panel != FSite->ShiftingPanel())
                panel->hide();
        }
        return;
    }
    case TZoneKind::zkHorz:
        LayoutSequence(AZone, R, true);
        return;
    case TZoneKind::zkVert:
        LayoutSequence(AZone, R, false);
        return;
    case TZoneKind::zkTabs:
        LayoutTabs(AZone, R);
        return;
    }
}

void TDockZoneTree::LayoutSequence(TDockZone* AZone, const QRect& R, bool AHorizontal)
{
    std::vector<TDockZone*> children;
    std::vector<TSeqItem> items;
    for (int i = 0; i < AZone->ZoneCount(); ++i) {
        TDockZone* child = AZone->Zone(i);
        if (!child->HasVisibleContent()) {
            child->SetSeqWasHidden(true);
            HideSubtree(child);
            continue;
        }
        TSeqItem item;
        item.Size = child->Extent(AHorizontal);
        item.Share = child->DSize();
        if (child->ContainsSpace())
            item.Class = TSeqClass::Space;
        else if (child->Inserting() || child->SeqWasHidden())
            item.Class = TSeqClass::Fixed;
        children.push_back(child);
        items.push_back(item);
    }
    ::LayoutSequence(items, AHorizontal ? R.width() : R.height());
    int pos = AHorizontal ? R.left() : R.top();
    for (size_t i = 0; i < children.size(); ++i) {
        TDockZone* child = children[i];
        const int size = items[i].Size;
        const QRect bounds =
            AHorizontal ? QRect(pos, R.top(), size, R.height()) : QRect(R.left(), pos, R.width(), size);
        child->SetDSize(items[i].Share);
        child->SetShowing(AZone->Showing());
        child->SetSeqWasHidden(false);
        child->SetInserting(false);
        LayoutZone(child, bounds);
        pos += size;
        if (i + 1 < children.size()) {
            const QRect splitter = AHorizontal ? QRect(pos, R.top(), DockZoneSplitterSize, R.height())
                                               : QRect(R.left(), pos, R.width(), DockZoneSplitterSize);
            AZone->AddSplitter({splitter, child, children[i + 1]});
            pos += DockZoneSplitterSize;
        }
    }
}

void TDockZoneTree::LayoutTabs(TDockZone* AZone, const QRect& R)
{
    std::vector<TDockZone*> pages;
    for (int i = 0; i < AZone->ZoneCount(); ++i)
        if (AZone->Zone(i)->HasVisibleContent())
            pages.push_back(AZone->Zone(i));
    TDockZone* active = AZone->ActivePage();
    if (!active || !active->HasVisibleContent())
        active = pages.empty() ? nullptr : pages.front();
    QRect pageArea = R;
    if (pages.size() > 1) {
        const QFontMetrics fm(FSite->font());
        const int stripHeight = std::max(24, fm.height() + 2);
        AZone->SetTabArea(QRect(R.left(), R.bottom() + 1 - stripHeight, R.width(), stripHeight));
        pageArea.setBottom(AZone->TabArea().top() - 1);
        std::vector<int> widths;
        int total = 0;
        for (TDockZone* page : pages) {
            const int w = FSite->TabTextLength(page) + 14;
            widths.push_back(w);
            total += w;
        }
        // Too narrow: every tab gives up the same share of its width.
        if (total > R.width() && total > 0)
            for (int& w : widths)
                w = w * R.width() / total;
        int x = R.left();
        for (size_t i = 0; i < pages.size(); ++i) {
            AZone->AddTab({pages[i], QRect(x, AZone->TabArea().top(), widths[i], stripHeight)});
            x += widths[i];
        }
    }
    for (int i = 0; i < AZone->ZoneCount(); ++i) {
        TDockZone* page = AZone->Zone(i);
        page->SetShowing(AZone->Showing() && page == active);
        if (page->Showing() || page->HasVisibleContent())
            LayoutZone(page, pageArea);
        else
            HideSubtree(page);
    }
}
