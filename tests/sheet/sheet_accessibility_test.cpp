// The filled sheet as a screen reader reads it, checked against what the window draws; and the
// sheet's keys.
#include "app/foto.h"
#include "app/globals.h"
#include "platform/twips.h"
#include "sheet/sheet.h"
#include "support/accessibility.h"
#include "support/pictures.h"
#include "support/printers.h"
#include "support/tempfolder.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testing_support::AccessibilityOn;
using testing_support::showing;
using vistolo::Foto;
using vistolo::MostraCartella;

QColor colourOf(int picture) {
    return QColor::fromHsv((picture * 47) % 360, 220, 230);
}

class SheetReading : public ::testing::Test {
protected:
    void SetUp() override {
        vistolo::resetSharedState();
        foto = std::make_unique<Foto>();
        foto->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(foto->widget()));
        // A viewport 5235 wide and 5715 high, three thumbnails a row: the layout of the fill
        // alone, not the window's.
        foto->setWidth(9000);
        QCoreApplication::processEvents();
        foto->TreeView1.setWidth(foto->width() - 280 - 5235);
        foto->Frame1.setHeight(5715);
    }

    // A folder of n pictures p01.bmp, p02.bmp, ..., each of its own colour.
    QString folder(const QString& name, int n) {
        drive.mkdir(name);
        for (int i = 1; i <= n; ++i)
            drive.write(name + QStringLiteral("/p%1.bmp").arg(i, 2, 10, QLatin1Char('0')),
                        testing_support::bmpBytes(colourOf(i)));
        return QStringLiteral("C:\\") + name;
    }

    QAccessibleInterface* sheet() const {
        return QAccessible::queryAccessibleInterface(foto->Foto1(0).layer());
    }

    // What the window shows, and a screen place in it.
    QImage screen() const { return foto->widget()->grab().toImage(); }
    QPoint inWindow(QPoint global) const { return foto->widget()->mapFromGlobal(global); }

    // Every child of the sheet against its control, and every showing thumbnail and caption
    // against the pixels at the place read: a thumbnail's colour at its centre, a caption's
    // border on its left edge.
    void expectSheetReadsAsShown(int pictures) const {
        QAccessibleInterface* s = sheet();
        ASSERT_EQ(s->childCount(), 2 + 2 * pictures) << "the two templates, then the thumbnails";
        const QImage shown = screen();
        int showingOnes = 0;
        for (int k = 0; k <= pictures; ++k) {
            SCOPED_TRACE(k);
            const platform::Image& thumbnail = foto->Foto1(k);
            const platform::Label& caption = foto->Label1(k);
            QAccessibleInterface* t = s->child(2 * k);
            QAccessibleInterface* c = s->child(2 * k + 1);
            ASSERT_TRUE(t && c);
            EXPECT_EQ(t->role(), QAccessible::Graphic);
            EXPECT_EQ(c->role(), QAccessible::StaticText);
            const QString name =
                k == 0 ? QString() : QStringLiteral("p%1.bmp").arg(k, 2, 10, QLatin1Char('0'));
            EXPECT_EQ(t->text(QAccessible::Name), name);
            EXPECT_EQ(c->text(QAccessible::Name), name);
            EXPECT_EQ(c->text(QAccessible::Name), caption.caption());
            EXPECT_EQ(s->indexOfChild(t), 2 * k);
            EXPECT_EQ(s->indexOfChild(c), 2 * k + 1);
            // Where the sheet's controls are, from the viewport's own place on the screen.
            const QPoint sheetCorner = foto->Frame1.clientWidget()->mapToGlobal(QPoint(0, 0)) +
                                       QPoint(platform::twipsToPixels(foto->Picture1.left()),
                                              platform::twipsToPixels(foto->Picture1.top()));
            EXPECT_EQ(t->rect(), thumbnail.pixelRect().translated(sheetCorner));
            EXPECT_EQ(c->rect(), caption.pixelRect().translated(sheetCorner));
            if (k == 0) {
                EXPECT_TRUE(t->state().invisible) << "the hidden template";
                EXPECT_TRUE(c->state().invisible) << "the hidden template";
                continue;
            }
            // Showing is being inside the viewport.
            const QRect frame(foto->Frame1.clientWidget()->mapToGlobal(QPoint(0, 0)),
                              foto->Frame1.clientWidget()->size());
            EXPECT_EQ(showing(t), frame.intersects(t->rect()));
            EXPECT_EQ(showing(c), frame.intersects(c->rect()));
            if (frame.contains(t->rect().center())) {
                ++showingOnes;
                EXPECT_EQ(shown.pixelColor(inWindow(t->rect().center())).name(),
                          colourOf(k).name());
            }
            if (frame.contains(c->rect().center())) {
                const QPoint leftEdge(c->rect().left(), c->rect().center().y());
                EXPECT_EQ(shown.pixelColor(inWindow(leftEdge)).name(), QColor(Qt::black).name());
            }
        }
        EXPECT_GT(showingOnes, 0) << "some thumbnails are on the screen";
    }

    testing_support::TempFolder drive;
    testing_support::DriveTableOverride table{QStringLiteral("C=") + drive.path()};
    std::unique_ptr<Foto> foto;
};

TEST_F(SheetReading, AFilledSheetReadsAsItShows) {
    MostraCartella(folder(QStringLiteral("sette"), 7));
    expectSheetReadsAsShown(7);
    // Three a row: the seventh opens the third row.
    EXPECT_EQ(sheet()->child(14)->rect().left(), sheet()->child(2)->rect().left());
    EXPECT_GT(sheet()->child(14)->rect().top(), sheet()->child(8)->rect().top());
}

TEST_F(SheetReading, AReflowMovesWhatIsRead) {
    MostraCartella(folder(QStringLiteral("sette"), 7));
    const QRect thirdBefore = sheet()->child(6)->rect();
    // A wider tree leaves a viewport of two columns.
    foto->Disponi(foto->width() - 280 - 3000);
    ASSERT_LT(foto->Frame1.width(), 3 * 1410.0f);
    expectSheetReadsAsShown(7);
    const QRect thirdAfter = sheet()->child(6)->rect();
    EXPECT_NE(thirdAfter, thirdBefore);
    EXPECT_EQ(thirdAfter.left(), sheet()->child(2)->rect().left()) << "the third opens row two";
}

TEST_F(SheetReading, ASecondFillWithFewerPicturesLeavesOnlyItsOwn) {
    MostraCartella(folder(QStringLiteral("sette"), 7));
    expectSheetReadsAsShown(7); // a listener has met every control now
    const QAccessible::Id oldLast = QAccessible::uniqueId(sheet()->child(14));
    AccessibilityOn on;
    MostraCartella(folder(QStringLiteral("tre"), 3));
    expectSheetReadsAsShown(3);
    EXPECT_EQ(QAccessible::accessibleInterface(oldLast), nullptr) << "gone with its control";
    // What a listener heard: every old thumbnail and caption go, the new ones come in order.
    EXPECT_EQ(on.of(QAccessible::ObjectDestroyed, QAccessible::Graphic).size(), 7u);
    EXPECT_EQ(on.of(QAccessible::ObjectDestroyed, QAccessible::StaticText).size(), 7u);
    const auto created = on.of(QAccessible::ObjectCreated, QAccessible::Graphic);
    ASSERT_EQ(created.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(created[static_cast<std::size_t>(i)].index, 2 + 2 * i);
    const auto named = on.of(QAccessible::NameChanged, QAccessible::Graphic);
    ASSERT_EQ(named.size(), 3u);
    EXPECT_EQ(named[2].name, QStringLiteral("p03.bmp"));
    const auto shownNow = on.of(QAccessible::ObjectShow, QAccessible::Graphic);
    EXPECT_EQ(shownNow.size(), 3u);
}

TEST_F(SheetReading, AHitTestAtAThumbnailsCentreFindsIt) {
    MostraCartella(folder(QStringLiteral("sei"), 6));
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const QPoint centre = sheet()->child(2 * k)->rect().center();
        // From the window down, as a screen reader finds what is under the pointer.
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(foto->widget());
        while (QAccessibleInterface* deeper = i->childAt(centre.x(), centre.y()))
            i = deeper;
        EXPECT_EQ(i->role(), QAccessible::Graphic);
        EXPECT_EQ(i->text(QAccessible::Name), foto->Label1(k).caption());
    }
}

TEST_F(SheetReading, WhatIsScrolledOutOfTheViewportIsNotShowing) {
    MostraCartella(folder(QStringLiteral("trenta"), 30));
    ASSERT_EQ(foto->VScroll1.visible(), platform::True);
    EXPECT_TRUE(showing(sheet()->child(2)));
    EXPECT_FALSE(showing(sheet()->child(2 * 30))) << "the last row lies below the viewport";
    foto->VScroll1.setValue(foto->VScroll1.max());
    expectSheetReadsAsShown(30);
    EXPECT_FALSE(showing(sheet()->child(2)));
    EXPECT_TRUE(showing(sheet()->child(2 * 30)));
}

// ---- The viewport's keys ----

struct KeyCase {
    const char* name;
    std::vector<Qt::Key> keys;
    const char* target;   // the control with the focus
    const char* expected; // "0", "page" (units of one viewport), "max", or a sum "max-page"
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class SheetKeys : public SheetReading, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SheetKeys, PageUpPageDownHomeAndEndMoveTheBarWithinItsRange) {
    MostraCartella(folder(QStringLiteral("trenta"), 30));
    ASSERT_EQ(foto->VScroll1.visible(), platform::True);
    const std::int32_t max = foto->VScroll1.max();
    const auto page = static_cast<std::int32_t>(std::lround(foto->Frame1.scaleHeight() / 50));
    ASSERT_GT(max, page) << "more than a page to scroll";
    ASSERT_LT(max, 2 * page) << "less than two";
    QWidget* target = QString::fromLatin1(GetParam().target) == QLatin1String("Picture1")
                          ? foto->Picture1.widget()
                          : foto->Frame1.widget();
    target->setFocus();
    for (Qt::Key key : GetParam().keys)
        QTest::keyClick(QApplication::focusWidget(), key);
    const QString expected = QString::fromLatin1(GetParam().expected);
    const std::int32_t value = expected == QLatin1String("0")          ? 0
                               : expected == QLatin1String("page")     ? page
                               : expected == QLatin1String("max")      ? max
                               : expected == QLatin1String("max-page") ? max - page
                                                                       : -1;
    EXPECT_EQ(foto->VScroll1.value(), value);
    // What the bar's Change does: the sheet follows it and the viewport keeps the keys.
    EXPECT_EQ(foto->Picture1.top(), -50.0f * static_cast<float>(value));
    if (value != 0) {
        EXPECT_EQ(QApplication::focusWidget(), foto->Frame1.widget());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SheetKeys,
    ::testing::Values(KeyCase{"PageDown", {Qt::Key_PageDown}, "Frame1", "page"},
                      KeyCase{"PageDownTwiceStopsAtTheEnd",
                              {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown},
                              "Frame1",
                              "max"},
                      KeyCase{"EndThenPageUp", {Qt::Key_End, Qt::Key_PageUp}, "Frame1", "max-page"},
                      KeyCase{"PageUpAtTheTopStays", {Qt::Key_PageUp}, "Frame1", "0"},
                      KeyCase{"HomeAfterEnd", {Qt::Key_End, Qt::Key_Home}, "Frame1", "0"},
                      KeyCase{
                          "FromTheSheetInsideTheViewport", {Qt::Key_PageDown}, "Picture1", "page"},
                      KeyCase{"OtherKeysDoNothing", {Qt::Key_Down, Qt::Key_A}, "Frame1", "0"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SheetReading, NothingMovesWhileTheBarIsHidden) {
    MostraCartella(folder(QStringLiteral("tre"), 3));
    ASSERT_EQ(foto->VScroll1.visible(), platform::False);
    foto->Frame1.setFocus();
    for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_End})
        QTest::keyClick(foto->Frame1.widget(), key);
    EXPECT_EQ(foto->VScroll1.value(), 0);
    EXPECT_EQ(foto->Picture1.top(), 0);
}

} // namespace
