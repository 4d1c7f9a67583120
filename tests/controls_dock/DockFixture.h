#pragma once
// A dock site laid out like the window's: three captioned panels auto-hidden on the left
// edge and the output pane filling the rest.
#include "controls/dock/AutoHideSide.h"
#include "controls/dock/DockLayoutDocument.h"
#include "controls/dock/DockPanel.h"
#include "controls/dock/DockPersister.h"
#include "controls/dock/DockSite.h"
#include "controls/dock/DockZoneTree.h"
#include "controls/dock/PanelShifter.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

// The window's design layout as stored, in the written form.
inline QByteArray DesignLayout()
{
    return QByteArray("\xEF\xBB\xBF"
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                      "<sitelist>\r\n"
                      "\t<site id=\"SELF_SITE\">\r\n"
                      "\t\t<zone kind=\"HORZ\">\r\n"
                      "\t\t\t<zone kind=\"PANEL\" autohide=\"1\" id=\"Information\" visible=\"1\" "
                      "hiddenwidth=\"209\" hiddenheight=\"408\" floatwidth=\"209\" floatheight=\"534\" "
                      "size=\"209\"/>\r\n"
                      "\t\t\t<zone kind=\"PANEL\" autohide=\"1\" id=\"pnlTealPanel\" visible=\"1\" "
                      "hiddenwidth=\"209\" hiddenheight=\"408\" floatwidth=\"209\" floatheight=\"534\" "
                      "size=\"209\"/>\r\n"
                      "\t\t\t<zone kind=\"PANEL\" autohide=\"1\" id=\"DockPanel2\" visible=\"1\" "
                      "hiddenwidth=\"208\" hiddenheight=\"408\" floatwidth=\"191\" floatheight=\"315\" "
                      "size=\"208\"/>\r\n"
                      "\t\t\t<zone kind=\"PANEL\" id=\"DockPanel1\" visible=\"1\" floatwidth=\"710\" "
                      "floatheight=\"583\" size=\"710\" dsize=\"1\" isspace=\"1\"/>\r\n"
                      "\t\t</zone>\r\n"
                      "\t</site>\r\n"
                      "</sitelist>");
}

struct TDockFixture {
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    TDockSite* Site = nullptr;
    TDockPanel* Information = nullptr;
    TDockPanel* TealPanel = nullptr;
    TDockPanel* DockPanel2 = nullptr;
    TDockPanel* DockPanel1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    TDockPersister* Persister = nullptr;

    static TDockPanel* AddPanel(TDockSite* ASite, const char* AName, const QString& ACaption,
                                QPlainTextEdit** AMemo)
    {
        auto* panel = new TDockPanel(ASite);
        panel->setObjectName(QString::fromLatin1(AName));
        panel->SetCaption(ACaption);
        auto* box = new QVBoxLayout(panel);
        box->setContentsMargins(0, 0, 0, 0);
        auto* memo = new QPlainTextEdit(panel);
        box->addWidget(memo);
        if (AMemo)
            *AMemo = memo;
        return panel;
    }

    // The strip thickness depends on the font; the site is made as wide as the strip plus
    // the 710 px the design gives the output pane.
    explicit TDockFixture(bool AShow = true)
    {
        Site = new TDockSite(Window.get());
        Site->SetLoadDesignLayout(false);
        Information = AddPanel(Site, "Information", QStringLiteral("Information"), &Memo2);
        TealPanel = AddPanel(Site, "pnlTealPanel", QStringLiteral("List TCP Ports"), nullptr);
        DockPanel2 = AddPanel(Site, "DockPanel2", QStringLiteral("App  Port"), &Memo3);
        DockPanel1 = AddPanel(Site, "DockPanel1", QString(), &Memo1);
        for (TDockPanel* p : {Information, TealPanel, DockPanel2})
            p->SetButtons(TDockPanel::pbMenu | TDockPanel::pbPin);
        DockPanel1->SetShowHeader(false);
        DockPanel1->SetButtons({});
        Site->SetLayout(DesignLayout());
        Persister = new TDockPersister(Window.get());
        const int t = Site->StripThickness();
        Window->resize(t + 710, 408);
        Site->setGeometry(0, 0, t + 710, 408);
        Persister->ApplyDesignLayout();
        if (AShow) {
            Window->move(0, 0);
            Window->show();
            Window->activateWindow();
            (void)QTest::qWaitForWindowActive(Window.get());
        }
    }

    TAutoHideSide* LeftStrip() const { return Site->AutoHideSide(TDockEdge::Left); }
    // Centre of a strip tab in global coordinates.
    QPoint TabCentre(int AIndex) const
    {
        return LeftStrip()->mapToGlobal(LeftStrip()->Tab(AIndex).Bounds.center());
    }
};
