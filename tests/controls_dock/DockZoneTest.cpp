#include "controls/dock/DockPanel.h"
#include "controls/dock/DockSite.h"
#include "controls/dock/DockZoneTree.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Every zone that names a panel is named back by it, and the other way round.
void ExpectLinked(const std::vector<TDockZone*>& AZones, const std::vector<TDockPanel*>& APanels)
{
    for (TDockZone* zone : AZones) {
        if (TDockPanel* panel = zone->Panel()) {
            EXPECT_EQ(panel->Zone(), zone);
        }
    }
    for (TDockPanel* panel : APanels) {
        if (TDockZone* zone = panel->Zone()) {
            EXPECT_EQ(zone->Panel(), panel);
        }
    }
}
} // namespace

// The zone and its panel name each other; whichever side is set, a panel is in at most one
// zone and a zone holds at most one panel, and the side left behind lets go.
TEST(DockZone, ZoneAndPanelStayLinkedFromEitherSide)
{
    TDockSite site;
    TDockZone* root = site.ZoneTree()->Root();
    root->SetKind(TZoneKind::zkHorz);
    TDockZone* a = root->AddZone();
    TDockZone* b = root->AddZone();
    auto p = std::make_unique<TDockPanel>();
    auto q = std::make_unique<TDockPanel>();
    const std::vector<TDockZone*> zones{a, b};
    const std::vector<TDockPanel*> panels{p.get(), q.get()};

    struct TStep {
        const char* What;
        std::function<void()> Do;
        TDockPanel* InA;
        TDockPanel* InB;
    };
    const std::vector<TStep> steps{
        {"zone A takes p", [&] { a->SetPanel(p.get()); }, p.get(), nullptr},
        {"zone B takes p from A", [&] { b->SetPanel(p.get()); }, nullptr, p.get()},
        {"q moves into B, p loses its zone", [&] { q->SetZone(b); }, nullptr, q.get()},
        {"p moves into A", [&] { p->SetZone(a); }, p.get(), q.get()},
        {"q moves into A, p loses its zone", [&] { q->SetZone(a); }, q.get(), nullptr},
        {"A lets go of q", [&] { a->SetPanel(nullptr); }, nullptr, nullptr},
        {"p into B, then out",
         [&] {
             p->SetZone(b);
             p->SetZone(nullptr);
         },
         nullptr, nullptr},
        {"zone A takes p again", [&] { a->SetPanel(p.get()); }, p.get(), nullptr},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        EXPECT_EQ(a->Panel(), step.InA);
        EXPECT_EQ(b->Panel(), step.InB);
        ExpectLinked(zones, panels);
    }
    EXPECT_EQ(q->Zone(), nullptr);

    // A panel that goes away leaves its zone empty; a zone that goes away frees its panel.
    p.reset();
    EXPECT_EQ(a->Panel(), nullptr);
    b->SetPanel(q.get());
    root->TakeZone(root->IndexOf(b)).reset();
    EXPECT_EQ(q->Zone(), nullptr);
}
