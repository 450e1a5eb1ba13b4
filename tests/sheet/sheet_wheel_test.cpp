// The wheel over the sheet and over its scroll bar, and what a thumbnail and its caption say while
// the mouse rests on them: real events sent where the window system would send them.
#include "platform/controls/image.h"
#include "platform/controls/label.h"
#include "platform/controls/windowless.h"
#include "sheet/scrolling.h"
#include "sheet/sheet.h"
#include "sheet/thumbnail_tips.h"
#include "sheet_fixture.h"
#include "support/wheel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QToolTip>

namespace {

using namespace sheet_tests;
using vistolo::MostraCartella;

// Five rows a notch: the toolkit's own wheel step over the bar (five small changes of 33) would
// move it by 165, a wheel that moves five rows of 1665 twips by 166.
constexpr int Lines = 5;
constexpr std::int32_t Notch = Lines * 1665 / 50;

class SheetWheel : public SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        lines = QApplication::wheelScrollLines();
        QApplication::setWheelScrollLines(Lines);
    }
    void TearDown() override { QApplication::setWheelScrollLines(lines); }

    QWidget* window() const { return foto->widget()->window(); }

    // A point of the window over the middle of a control of the sheet.
    QPoint windowPointOf(const platform::WindowlessControl& c) const {
        return c.layer()->mapTo(window(), c.pixelRect().center());
    }

    // A wheel event at a point of the window, as the window system's.
    void wheelAt(QPoint at, int angle, int pixels) const {
        testing_support::systemWheel(window(), at, angle, pixels);
    }

    // A point of the window inside the viewport, near its top-left corner.
    QPoint inViewport() const { return foto->Frame1.widget()->mapTo(window(), QPoint(40, 40)); }

    int lines = 3;
};

TEST_F(SheetWheel, ANotchOverAThumbnailMovesTheBarByTheDesktopsRowsAndTheSheetWithIt) {
    MostraCartella(folder(QStringLiteral("trenta"), 30));
    ASSERT_EQ(foto->VScroll1.visible(), platform::True);
    ASSERT_EQ(foto->VScroll1.max(), 220);
    // The wheel reaches the layer that draws the thumbnail, which is over the first one.
    const QPoint over = windowPointOf(foto->Foto1(1));
    auto* layer = dynamic_cast<platform::WindowlessLayer*>(window()->childAt(over));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->controlAt(layer->mapFrom(window(), over)), &foto->Foto1(1));

    wheelAt(over, -120, 0);
    EXPECT_EQ(foto->VScroll1.value(), Notch);
    EXPECT_EQ(foto->Picture1.top(), -50.0f * Notch);
    // Back up: what was kept of the way down is not added to the way up.
    wheelAt(inViewport(), 120, 0);
    EXPECT_EQ(foto->VScroll1.value(), 0);
    EXPECT_EQ(foto->Picture1.top(), 0);
    // Two notches down run to the end and a third stays there.
    for (int i = 0; i < 3; ++i)
        wheelAt(inViewport(), -120, 0);
    EXPECT_EQ(foto->VScroll1.value(), 220);
    EXPECT_EQ(foto->Picture1.top(), -11000);
    // Up at the top stays there too.
    vistolo::scrollSheetToTop();
    wheelAt(inViewport(), 120, 0);
    EXPECT_EQ(foto->VScroll1.value(), 0);
}

TEST_F(SheetWheel, AFineWheelsPartsOfANotchAddUp) {
    MostraCartella(folder(QStringLiteral("trenta"), 30));
    // An eighth of a notch: 5 * 1665 / 8 = 1040 twips, 20 steps and 40 twips kept each time.
    wheelAt(inViewport(), -15, 0);
    EXPECT_EQ(foto->VScroll1.value(), 20);
    wheelAt(inViewport(), -15, 0);
    EXPECT_EQ(foto->VScroll1.value(), 41);
    // Once the bar is moved otherwise (its own arrows, a fill), what was kept is dropped.
    foto->VScroll1.setValue(100);
    wheelAt(inViewport(), -15, 0);
    EXPECT_EQ(foto->VScroll1.value(), 120);
}

TEST_F(SheetWheel, ATouchpadsPixelsMoveTheSheetByAsManyPixelsInTwips) {
    MostraCartella(folder(QStringLiteral("trenta"), 30));
    // 20 pixels are 300 twips, 6 steps; the angle that comes along is not counted again.
    wheelAt(inViewport(), -120, -20);
    EXPECT_EQ(foto->VScroll1.value(), 6);
    EXPECT_EQ(foto->Picture1.top(), -300);
    // Two pixels are 30 twips, less than a step: kept until the next two.
    wheelAt(inViewport(), -16, -2);
    EXPECT_EQ(foto->VScroll1.value(), 6);
    wheelAt(inViewport(), -16, -2);
    EXPECT_EQ(foto->VScroll1.value(), 7);
    wheelAt(inViewport(), 0, 7);
    EXPECT_EQ(foto->VScroll1.value(), 5);
}

TEST_F(SheetWheel, OverTheBarTheWheelMovesAsOverTheSheet) {
    MostraCartella(folder(QStringLiteral("trenta"), 30));
    QWidget* bar = foto->VScroll1.widget();
    const QPoint over = bar->mapTo(window(), bar->rect().center());
    ASSERT_EQ(window()->childAt(over), bar);
    wheelAt(over, -120, 0);
    EXPECT_EQ(foto->VScroll1.value(), Notch);
    EXPECT_EQ(foto->Picture1.top(), -50.0f * Notch);
    wheelAt(over, 0, 20);
    EXPECT_EQ(foto->VScroll1.value(), Notch - 6);
    EXPECT_EQ(foto->Picture1.top(), -50.0f * (Notch - 6));
}

TEST_F(SheetWheel, NothingMovesWhileTheBarIsHidden) {
    MostraCartella(folder(QStringLiteral("tre"), 3));
    ASSERT_EQ(foto->VScroll1.visible(), platform::False);
    wheelAt(windowPointOf(foto->Foto1(1)), -120, 0);
    wheelAt(inViewport(), 0, -40);
    EXPECT_EQ(foto->VScroll1.value(), 0);
    EXPECT_EQ(foto->Picture1.top(), 0);
}

// The tooltip shown after a help event over a control of the sheet; empty for none.
class SheetTips : public SheetWheel {
protected:
    QString tipOver(const platform::WindowlessControl& c) const {
        // No tip left from before.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QPoint at = windowPointOf(c);
        QWidget* target = window()->childAt(at);
        EXPECT_EQ(target, c.layer());
        QHelpEvent e(QEvent::ToolTip, target->mapFrom(window(), at), window()->mapToGlobal(at));
        QApplication::sendEvent(target, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_F(SheetTips, ACutCaptionAndItsThumbnailShowTheWholeNameAFailedPictureSaysSo) {
    const QString longName =
        QStringLiteral("una fotografia dal nome lunghissimo, troppo per la sua didascalia.bmp");
    drive.mkdir(QStringLiteral("nomi"));
    drive.write(QStringLiteral("nomi/a.bmp"), testing_support::bmpBytes(colourOf(1)));
    drive.write(QStringLiteral("nomi/b.bmp"), QByteArray("not a picture at all"));
    drive.write(QStringLiteral("nomi/") + longName, testing_support::bmpBytes(colourOf(2)));
    MostraCartella(QStringLiteral("C:\\nomi"));
    ASSERT_TRUE(foto->Foto1.exists(3));
    // The premise, by the caption's own font: the short names fit in the box, the long one not.
    const platform::Label& cut = foto->Label1(3);
    ASSERT_EQ(cut.caption(), longName);
    const QFontMetricsF metrics(cut.font(), cut.layer());
    const qreal inner = cut.pixelRect().width() - 4;
    ASSERT_GT(metrics.horizontalAdvance(longName), inner);
    ASSERT_LE(metrics.horizontalAdvance(QStringLiteral("a.bmp")), inner);
    ASSERT_LE(metrics.horizontalAdvance(QStringLiteral("b.bmp")), inner);
    EXPECT_FALSE(cut.captionFits());
    EXPECT_TRUE(foto->Label1(1).captionFits());

    EXPECT_EQ(tipOver(foto->Label1(3)), longName);
    EXPECT_EQ(tipOver(foto->Foto1(3)), longName);
    EXPECT_EQ(tipOver(foto->Label1(1)), QString());
    EXPECT_EQ(tipOver(foto->Foto1(1)), QString());
    EXPECT_EQ(tipOver(foto->Label1(2)), QString());
    EXPECT_EQ(tipOver(foto->Foto1(2)), QStringLiteral("b.bmp\nImmagine non leggibile"));
    // The caption still shows the name as it stands, cut by its box.
    EXPECT_EQ(cut.accessibleName(), longName);
}

TEST(ThumbnailTips, TheCaptionTellsTheWholeNameWhereItIsCutTheThumbnailAlsoAFailure) {
    struct Case {
        bool fits;
        bool loaded;
        const char* caption;
        const char* thumbnail;
    };
    const Case cases[] = {
        {true, true, "", ""},
        {false, true, "n.bmp", "n.bmp"},
        {true, false, "", "n.bmp\nImmagine non leggibile"},
        {false, false, "n.bmp", "n.bmp\nImmagine non leggibile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fits << c.loaded);
        const vistolo::ThumbnailTips tips =
            vistolo::thumbnailTips(QStringLiteral("n.bmp"), c.fits, c.loaded);
        EXPECT_EQ(tips.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(tips.thumbnail, QString::fromUtf8(c.thumbnail));
    }
}

} // namespace
