// A resize of the window or a drop of the splitter while a folder fills: the thumbnails placed so
// far go where a re-flow of the new width puts them, the scroll range fits them, and those still
// to come follow on from the last one, at once and after the fill.
#include "program/layout.h"
#include "sheet/sheet.h"
#include "sheet/sheet_geometry.h"
#include "sheet_fixture.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <ostream>

namespace {

using namespace sheet_tests;
using vistolo::MostraCartella;
namespace geometry = vistolo::sheet_geometry;

constexpr int Pictures = 40;

enum class Change { Wider, Narrower, SplitterLeft, SplitterRight };

struct ResizeCase {
    std::int32_t at; ///< the change comes at the yield after this thumbnail shows
    Change change;
    friend void PrintTo(const ResizeCase& c, std::ostream* os) {
        static const char* const names[] = {"wider", "narrower", "splitter left", "splitter right"};
        *os << names[static_cast<int>(c.change)] << " after thumbnail " << c.at;
    }
};

class SheetResize : public SheetFixture, public ::testing::WithParamInterface<ResizeCase> {
protected:
    // How many thumbnails the fill has shown so far.
    std::int32_t placed() const {
        std::int32_t n = 0;
        while (foto->Foto1.exists(n + 1) && foto->Foto1(n + 1).visible() == platform::True)
            ++n;
        return n;
    }

    // The window is resized, or the splitter dropped, as the user would; returns once the layout
    // has run. Runs inside a yield of the fill, which cannot go on meanwhile.
    void apply(Change change) {
        const float before = foto->Frame1.width();
        switch (change) {
        case Change::Wider:
            foto->setWidth(14000);
            break;
        case Change::Narrower:
            foto->setWidth(6000);
            break;
        case Change::SplitterLeft:
            vistolo::Disponi(1500);
            break;
        case Change::SplitterRight:
            vistolo::Disponi(foto->width() - 3000);
            break;
        }
        QElapsedTimer t;
        t.start();
        while (foto->Frame1.width() == before && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_NE(foto->Frame1.width(), before) << "the layout ran";
    }

    // Thumbnails 1 to n where a re-flow of the viewport's width puts them, the sheet ending at
    // their last row, and the scroll range fitting that sheet.
    void expectReflowed(std::int32_t n, const char* when) {
        const float width = foto->Frame1.width();
        const std::int32_t columns = std::max(1, static_cast<int>(width / 1410));
        for (std::int32_t k = 1; k <= n; ++k) {
            const float left = static_cast<float>(1410 * ((k - 1) % columns));
            const float top = static_cast<float>(1665 * ((k - 1) / columns));
            ASSERT_EQ(foto->Foto1(k).left(), left) << when << ", thumbnail " << k;
            ASSERT_EQ(foto->Foto1(k).top(), top) << when << ", thumbnail " << k;
            ASSERT_EQ(foto->Label1(k).left(), left) << when << ", caption " << k;
            ASSERT_EQ(foto->Label1(k).top(), top + 1410) << when << ", caption " << k;
        }
        const float sheet = static_cast<float>(1665 * ((n - 1) / columns + 1));
        EXPECT_EQ(foto->Picture1.height(), sheet) << when;
        EXPECT_EQ(foto->VScroll1.min(), 0) << when;
        EXPECT_EQ(foto->VScroll1.max(), geometry::scrollMaximum(sheet, foto->Frame1.scaleHeight()))
            << when;
        EXPECT_EQ(foto->VScroll1.value(), 0) << when;
    }
};

TEST_P(SheetResize, PlacedThumbnailsFollowTheNewWidthAndTheRestFollowOn) {
    const QString path = folder(QStringLiteral("f"), Pictures);
    bool changed = false;
    std::int32_t placedThen = 0;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (changed || placed() < GetParam().at)
            return;
        changed = true;
        poll.stop();
        apply(GetParam().change);
        placedThen = placed();
        expectReflowed(placedThen, "at once");
    });
    poll.start();
    MostraCartella(path);
    ASSERT_TRUE(changed) << "during the fill";
    ASSERT_LT(placedThen, Pictures) << "the fill was still running";
    ASSERT_EQ(placed(), Pictures);
    expectReflowed(Pictures, "after the fill");
    const bool tall = foto->Picture1.height() > foto->Frame1.scaleHeight();
    EXPECT_EQ(foto->VScroll1.visible(), platform::flag(tall)) << "the bar follows the sheet";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SheetResize,
    ::testing::Values(ResizeCase{1, Change::Wider}, ResizeCase{5, Change::Wider},
                      ResizeCase{12, Change::Wider}, ResizeCase{31, Change::Wider},
                      ResizeCase{3, Change::Narrower}, ResizeCase{17, Change::Narrower},
                      ResizeCase{8, Change::SplitterLeft}, ResizeCase{20, Change::SplitterRight},
                      ResizeCase{39, Change::SplitterRight}));

} // namespace
