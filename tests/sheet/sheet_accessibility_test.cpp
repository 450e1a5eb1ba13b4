// The filled sheet as a screen reader reads it, checked against what the window draws.
#include "platform/core/twips.h"
#include "program/layout.h"
#include "sheet/sheet.h"
#include "sheet_fixture.h"
#include "support/accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace {

using namespace sheet_tests;
using testing_support::AccessibilityOn;
using testing_support::showing;
using vistolo::MostraCartella;

class SheetReading : public SheetFixture {
protected:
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
    vistolo::Disponi(foto->width() - 280 - 3000);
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
    // What a listener heard: the old thumbnails and captions it read go together, told as one
    // child gone from the sheet; the new ones come together, told as the sheet's new last child,
    // and nothing of either is told one by one.
    EXPECT_EQ(on.of(QAccessible::ObjectDestroyed).size(), 1u);
    const auto coming = [&] { return on.of(QAccessible::ObjectCreated); };
    // The last of them, Label1(3), is the sheet's sixth child: the templates are not read.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !coming().empty() && coming().back().index == 5; }, 10000));
    EXPECT_EQ(coming().back().role, QAccessible::StaticText);
    EXPECT_EQ(coming().back().name, QStringLiteral("p03.bmp"));
    EXPECT_TRUE(on.of(QAccessible::NameChanged, QAccessible::Graphic).empty());
    EXPECT_TRUE(on.of(QAccessible::ObjectShow, QAccessible::Graphic).empty());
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

} // namespace
