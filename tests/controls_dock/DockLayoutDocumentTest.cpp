#include "DockFixture.h"
#include "controls/dock/DockSequence.h"

#include <gtest/gtest.h>

namespace
{
QByteArray Doc(const char* AZones)
{
    return QByteArray("<?xml version=\"1.0\"?><sitelist><site id=\"SELF_SITE\">") + AZones +
           "</site></sitelist>";
}

QString ReadError(TDockSite* ASite, const QByteArray& AData)
{
    ASite->SetLayout(AData);
    try {
        ASite->ApplyDesignLayout();
    } catch (const TDockLayoutError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}
} // namespace

TEST(DockLayoutDocument, WindowDesignLayoutIsWrittenBackByteForByte)
{
    TDockFixture f(false);
    EXPECT_FALSE(f.Site->HasPendingLayout());
    const QByteArray written = f.Site->Layout();
    EXPECT_EQ(written, DesignLayout());

    // Applying again finds nothing pending and only lays out again: the arrangement holds.
    f.Persister->ApplyDesignLayout();
    EXPECT_EQ(f.Site->Layout(), DesignLayout());
    EXPECT_EQ(f.Site->Panels().size(), 4);
}

TEST(DockLayoutDocument, ReadsWithoutByteOrderMarkAndWhitespace)
{
    QByteArray compact = DesignLayout().mid(3);
    compact.replace("\r\n", "").replace("\t", "");
    TDockFixture f(false);
    auto* site = new TDockSite(f.Window.get());
    for (const char* name : {"Information", "pnlTealPanel", "DockPanel2", "DockPanel1"})
        TDockFixture::AddPanel(site, name, QString::fromLatin1(name), nullptr);
    site->setGeometry(0, 0, site->StripThickness() + 710, 408);
    site->SetLayout(compact);
    site->ApplyDesignLayout();
    EXPECT_EQ(site->Layout(), DesignLayout());
}

TEST(DockLayoutDocument, NestedLayoutRoundTripsThroughASecondSite)
{
    // Row of a column (two stacked panels) and a tabbed pair beside the space panel.
    const QByteArray doc = Doc(R"(<zone kind="horz">
        <zone kind="VERT" size="200" dsize="0.25">
          <zone kind="PANEL" id="A&amp;&lt;1&gt;&quot;" visible="true" floatwidth="10" floatheight="20" size="100" dsize="0.5"/>
          <zone kind="PANEL" id="B" visible="1" size="300" dsize="0.5"/>
        </zone>
        <zone kind="TABS" activetab="1" size="300" dsize="0,375">
          <zone kind="PANEL" id="C" visible="1"/>
          <zone kind="PANEL" id="D" visible="1"/>
        </zone>
        <zone kind="PANEL" id="E" visible="1" size="300" dsize="0.375" isspace="1"/>
      </zone>)");
    auto build = [](QWidget* AParent) {
        auto* site = new TDockSite(AParent);
        for (const char* name : {"A&<1>\"", "B", "C", "D", "E"})
            TDockFixture::AddPanel(site, name, QString::fromLatin1(name), nullptr);
        site->setGeometry(0, 0, 808, 400);
        return site;
    };
    QWidget window;
    TDockSite* first = build(&window);
    first->SetLayout(doc);
    first->ApplyDesignLayout();
    const QByteArray written = first->Layout();
    EXPECT_TRUE(written.contains("id=\"A&amp;&lt;1&gt;&quot;\"")) << written.constData();
    EXPECT_TRUE(written.contains("<zone kind=\"TABS\" activetab=\"1\" size=\"300\" dsize=\"0.375\">"))
        << written.constData();

    TDockSite* second = build(&window);
    second->SetLayout(written);
    second->ApplyDesignLayout();
    EXPECT_EQ(second->Layout(), written);

    // The column holds A above B, and D is the shown page of the tabs.
    TDockZone* root = second->ZoneTree()->Root();
    ASSERT_EQ(root->ZoneCount(), 3);
    TDockZone* column = root->Zone(0);
    EXPECT_EQ(column->Kind(), TZoneKind::zkVert);
    EXPECT_EQ(column->Zone(0)->Panel()->objectName(), QStringLiteral("A&<1>\""));
    EXPECT_LT(column->Zone(0)->Top(), column->Zone(1)->Top());
    TDockZone* tabs = root->Zone(1);
    EXPECT_EQ(tabs->ActivePage(), tabs->Zone(1));
    EXPECT_TRUE(tabs->Zone(1)->Showing());
    EXPECT_FALSE(tabs->Zone(0)->Showing());
    EXPECT_EQ(tabs->Tabs().size(), 2u);
    EXPECT_EQ(root->Splitters().size(), 2u);
    EXPECT_EQ(column->Zone(0)->Panel()->FloatWidth(), 10);
}

TEST(DockLayoutDocument, ValueEncodings)
{
    TDockLayoutElement e(QStringLiteral("zone"));
    const std::vector<std::pair<const char*, bool>> bools = {{"1", true},   {"0", false},   {"2", true},
                                                             {"-1", true},  {"true", true}, {"FALSE", false},
                                                             {"True", true}};
    for (const auto& [text, value] : bools) {
        e.SetAttribute(QStringLiteral("b"), QString::fromLatin1(text));
        EXPECT_EQ(e.BoolAttribute(QStringLiteral("b"), !value), value) << text;
    }
    e.SetAttribute(QStringLiteral("d"), QStringLiteral("0,5"));
    EXPECT_DOUBLE_EQ(e.DoubleAttribute(QStringLiteral("d"), 0), 0.5);
    EXPECT_EQ(e.IntAttribute(QStringLiteral("missing"), 7), 7);
    EXPECT_EQ(TDockLayoutElement::FormatDouble(1), QStringLiteral("1"));
    EXPECT_EQ(TDockLayoutElement::FormatDouble(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(TDockLayoutElement::FormatDouble(1.0 / 3), QStringLiteral("0.333333333333333"));
    EXPECT_EQ(TDockLayoutElement::FormatDouble(209.0 / 735), QStringLiteral("0.284353741496599"));
}

// Integers are read as the writer writes them, in plain decimal: leading zeros change
// nothing, and a hexadecimal or octal reading is never tried: "0x10" is refused (or, where
// the reader prefers it, gives the default), never 16.
TEST(DockLayoutDocument, IntegersAreDecimalOnly)
{
    TDockLayoutElement e(QStringLiteral("zone"));
    const std::pair<const char*, int> read[] = {
        {"010", 10}, {"007", 7}, {"0", 0}, {"-012", -12}, {" 42 ", 42}, {"2147483647", 2147483647},
    };
    for (const auto& [text, value] : read) {
        e.SetAttribute(QStringLiteral("size"), QString::fromLatin1(text));
        EXPECT_EQ(e.IntAttribute(QStringLiteral("size"), -1), value) << text;
    }
    for (const char* text : {"0x10", "0X1F", "0b1", "1e3", "10.0", "2147483648"}) {
        e.SetAttribute(QStringLiteral("size"), QString::fromLatin1(text));
        try {
            EXPECT_EQ(e.IntAttribute(QStringLiteral("size"), -1), -1) << text;
        } catch (const TDockLayoutError& error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("'%1' is not a valid integer value.").arg(QLatin1String(text)));
        }
    }
}

TEST(DockLayoutDocument, ReadingErrorsStopTheRead)
{
    QWidget window;
    auto* site = new TDockSite(&window);
    TDockFixture::AddPanel(site, "P", QStringLiteral("P"), nullptr);
    site->resize(400, 300);
    struct TCase {
        const char* Zones;
        QString Message;
    };
    const std::vector<TCase> cases = {
        {R"(<zone kind="ROW"/>)", QStringLiteral("Invalid zone kind: ROW.")},
        {R"(<zone kind="HORZ"><zone kind="PANEL" id="P" visible="yes"/></zone>)",
         QStringLiteral("'yes' is not a valid boolean value.")},
        {R"(<zone kind="HORZ"><zone kind="PANEL" id="P" visible="1" size="12a"/></zone>)",
         QStringLiteral("'12a' is not a valid integer value.")},
        {R"(<zone kind="HORZ"><zone kind="PANEL" id="P" size="1" dsize="half"/></zone>)",
         QStringLiteral("'half' is not a valid floating point value.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadError(site, Doc(c.Zones)), c.Message) << c.Zones;
        EXPECT_FALSE(site->HasPendingLayout());
        EXPECT_TRUE(site->Panels().isEmpty()) << "nothing of a failed read stays docked";
    }
    EXPECT_TRUE(ReadError(site, "<sitelist><site>").startsWith(QStringLiteral("Layout document:")));

    // The same kinds read in any letter case; the failed reads left the panel free to place.
    site->SetLayout(Doc(R"(<zone kind="horz"><zone kind="panel" id="P" visible="1" size="1"/></zone>)"));
    site->ApplyDesignLayout();
    EXPECT_EQ(site->Panels().size(), 1);
}

TEST(DockLayoutDocument, MissingVisibleUnknownIdAndOutOfRangeTab)
{
    QWidget window;
    auto* site = new TDockSite(&window);
    for (const char* name : {"A", "B", "C", "Stray"})
        TDockFixture::AddPanel(site, name, QString::fromLatin1(name), nullptr);
    site->resize(500, 300);
    site->SetLayout(Doc(R"(<zone kind="HORZ">
        <zone kind="PANEL" id="A" size="100"/>
        <zone kind="PANEL" id="Nobody" visible="1" size="100"/>
        <zone kind="TABS" activetab="5" size="300" isspace="1">
          <zone kind="PANEL" id="B" visible="0"/>
          <zone kind="PANEL" id="C" visible="1"/>
        </zone>
      </zone>)"));
    site->ApplyDesignLayout();
    auto* a = site->findChild<TDockPanel*>(QStringLiteral("A"));
    auto* c = site->findChild<TDockPanel*>(QStringLiteral("C"));
    auto* stray = site->findChild<TDockPanel*>(QStringLiteral("Stray"));
    EXPECT_FALSE(a->PanelVisible());
    EXPECT_EQ(stray->Site(), nullptr);
    EXPECT_TRUE(stray->isHidden());

    // The zone of the unknown id is gone; the tabs have no active page but show C.
    TDockZone* root = site->ZoneTree()->Root();
    ASSERT_EQ(root->ZoneCount(), 2);
    TDockZone* tabs = root->Zone(1);
    EXPECT_EQ(tabs->Kind(), TZoneKind::zkTabs);
    EXPECT_EQ(tabs->ActivePage(), nullptr);
    EXPECT_TRUE(c->Zone()->Showing());
    EXPECT_FALSE(c->isHidden());
    // A is not visible, so the tabs take the whole site.
    EXPECT_EQ(tabs->Bounds(), site->rect());
}

TEST(DockLayoutDocument, HostileDocumentsAreRefusedBeforeTheyAreApplied)
{
    QWidget window;
    auto* site = new TDockSite(&window);
    TDockFixture::AddPanel(site, "P", QStringLiteral("P"), nullptr);
    site->resize(400, 300);

    // Nesting deep enough to run the recursive zone reader off the stack, and a flat
    // document with more zones than any window holds.
    QByteArray deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<zone kind=\"VERT\">";
    QByteArray wide = "<zone kind=\"HORZ\">";
    for (int i = 0; i < DockLayoutMaxElements; ++i)
        wide += "<zone kind=\"PANEL\" size=\"32767\"/>";
    wide += "</zone>";
    for (const auto& [zones, message] :
         {std::pair{deep, QStringLiteral("Bad layout: elements nested deeper than 64 levels")},
          std::pair{wide, QStringLiteral("Bad layout: more than 10000 elements")}}) {
        EXPECT_TRUE(ReadError(site, Doc(zones.constData())).startsWith(message));
        EXPECT_TRUE(site->Panels().isEmpty());
    }

    // Just inside the depth limit the document reads and lays out.
    QByteArray nested;
    for (int i = 0; i < DockLayoutMaxDepth - 3; ++i)
        nested += "<zone kind=\"VERT\">";
    nested += "<zone kind=\"PANEL\" id=\"P\" visible=\"1\"/>";
    for (int i = 0; i < DockLayoutMaxDepth - 3; ++i)
        nested += "</zone>";
    EXPECT_EQ(ReadError(site, Doc(nested.constData())), QStringLiteral("<no error>"));
    EXPECT_EQ(site->Panels().size(), 1);
}

TEST(DockLayoutDocument, SizesArePulledIntoRangeOnRead)
{
    QWidget window;
    auto* site = new TDockSite(&window);
    for (const char* name : {"A", "B", "C"})
        TDockFixture::AddPanel(site, name, QString::fromLatin1(name), nullptr);
    site->resize(600, 300);
    // Extremes that overflowed the sequence arithmetic, negative sizes and shares.
    site->SetLayout(Doc(R"(<zone kind="HORZ">
        <zone kind="PANEL" id="A" visible="1" size="2147483647" dsize="1e300" floatwidth="2147483647"
              floatheight="-2147483648"/>
        <zone kind="PANEL" id="B" visible="1" size="-2147483648" dsize="-5" isspace="1"/>
        <zone kind="PANEL" id="C" visible="1" autohide="1" size="2147483647" hiddenwidth="2147483647"
              hiddenheight="-7"/>
      </zone>)"));
    site->ApplyDesignLayout();
    auto* a = site->findChild<TDockPanel*>(QStringLiteral("A"));
    auto* b = site->findChild<TDockPanel*>(QStringLiteral("B"));
    auto* c = site->findChild<TDockPanel*>(QStringLiteral("C"));
    EXPECT_EQ(a->FloatWidth(), DockLayoutMaxExtent);
    EXPECT_EQ(a->FloatHeight(), 0);
    EXPECT_EQ(c->width(), DockLayoutMaxExtent);
    EXPECT_EQ(c->height(), 0);
    // The docked pair shares the site's area (after the strip) between them.
    const QRect area = site->ZoneTree()->Root()->Bounds();
    EXPECT_TRUE(site->rect().contains(area));
    EXPECT_EQ(a->Zone()->Bounds().width() + b->Zone()->Bounds().width() + DockZoneSplitterSize, area.width());
    EXPECT_GE(b->Zone()->Bounds().width(), DockMinZoneSize);
}

TEST(DockLayoutDocument, EveryAttributeValueReadsBackAsWritten)
{
    // A reader turns literal tabs and line breaks in a value into blanks; written as
    // references they survive a write and a read.
    TDockLayoutElement root(QStringLiteral("sitelist"));
    TDockLayoutElement& site = root.AddChild(QStringLiteral("site"));
    const QString value = QStringLiteral("a\tb\nc\r\nd \"&<>' \u00e9\u20ac");
    site.SetAttribute(QStringLiteral("id"), value);
    const QByteArray written = WriteDockLayout(root);
    const TDockLayoutElement read = ReadDockLayout(written);
    ASSERT_NE(read.FirstChild(), nullptr);
    EXPECT_EQ(read.FirstChild()->Attribute(QStringLiteral("id")), value);
    EXPECT_EQ(WriteDockLayout(read), written);
}
