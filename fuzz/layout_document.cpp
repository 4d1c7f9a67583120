// The dock layout document: whatever reads, writes and reads again to the same tree and
// the same bytes; applied to a real dock site it lays out or is refused as a bad layout.
#include "FuzzSupport.h"
#include "QtSupport.h"
#include "controls/dock/DockLayoutDocument.h"
#include "controls/dock/DockPanel.h"
#include "controls/dock/DockSite.h"

namespace
{
bool SameTree(const TDockLayoutElement& A, const TDockLayoutElement& B)
{
    if (A.Name() != B.Name() || A.Attributes() != B.Attributes() ||
        A.Children().size() != B.Children().size())
        return false;
    for (std::size_t i = 0; i < A.Children().size(); ++i)
        if (!SameTree(A.Children()[i], B.Children()[i]))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FuzzApplication();
    const QByteArray data(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TDockLayoutElement first;
    try {
        first = ReadDockLayout(data);
    } catch (const TDockLayoutError&) {
        return 0;
    }
    const QByteArray written = WriteDockLayout(first);
    TDockLayoutElement second;
    try {
        second = ReadDockLayout(written);
    } catch (const TDockLayoutError& e) {
        std::fprintf(stderr, "written document does not read: %s\n", e.what());
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(SameTree(first, second));
    FUZZ_CHECK(WriteDockLayout(second) == written);

    // A site with panels for the ids a document is likely to name.
    QWidget window;
    auto* site = new TDockSite(&window);
    site->SetLoadDesignLayout(false);
    for (const char* name : {"A", "B", "C"}) {
        auto* panel = new TDockPanel(site);
        panel->setObjectName(QString::fromLatin1(name));
        panel->SetCaption(QString::fromLatin1(name));
    }
    site->setGeometry(0, 0, 640, 400);
    site->SetLayout(data);
    try {
        site->ApplyDesignLayout();
    } catch (const TDockLayoutError&) {
        return 0;
    }
    // Laid out again at a small and a large size.
    for (const QSize size : {QSize(200, 100), QSize(1200, 900)}) {
        site->resize(size);
        site->UpdateLayout();
    }
    // What the site writes of itself always reads back.
    try {
        (void)ReadDockLayout(site->Layout());
    } catch (const TDockLayoutError& e) {
        std::fprintf(stderr, "site's own layout does not read: %s\n", e.what());
        FUZZ_CHECK(false);
    }
    return 0;
}
