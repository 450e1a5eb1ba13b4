// What assistive technology reads of the platform's controls, read through QAccessible as a
// screen reader's bridge reads it.
#include "platform/controls/controlarray.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/form.h"
#include "platform/controls/image.h"
#include "platform/controls/label.h"
#include "platform/controls/menu.h"
#include "platform/controls/picturebox.h"
#include "platform/controls/vscrollbar.h"
#include "platform/core/twips.h"
#include "support/accessibility.h"
#include "support/printers.h"

#include <QAccessible>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testing_support::AccessibilityOn;
using testing_support::descendants;
using testing_support::descendantsOfRole;
using testing_support::findNamed;
using testing_support::showing;

// Asks QAccessible for the interface that assistive technology would get for an object, and is
// where the tests below enter the tree; from there they walk by child, parent and childAt.
// QAccessible keeps ownership of what it returns, so callers hold a plain pointer and do not
// delete it. Tests build controls, read them through this interface, change them, and compare
// either what the same interface reads next or the events that an AccessibilityOn recorder has
// gathered.
QAccessibleInterface* accessible(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

// A window holding a viewport 200 x 100 pixels with a sheet 200 x 400 inside it, as the main
// window holds the thumbnails: what lies below the viewport is off the screen.
class Sheet : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 200);
        viewport.move(platform::pixelsToTwips(50), platform::pixelsToTwips(20),
                      platform::pixelsToTwips(200), platform::pixelsToTwips(100));
        viewport.setVisible(platform::True);
        sheet.move(0, 0, platform::pixelsToTwips(200), platform::pixelsToTwips(400));
        sheet.setVisible(platform::True);
        window.show();
        // Screen positions, the offscreen state and hit tests depend on a window that is really on
        // the screen. As a fatal failure in SetUp, a window that is not exposed keeps the test
        // body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Controls are held by pointer, so the reference returned stays good while the vector grows
    // and ends when its element is erased. The name is set before the control is shown, and
    // children of the layer are numbered by creation, with images and labels in one common order.
    platform::Image& image(const QString& name, QPoint at, bool visible = true) {
        images.push_back(std::make_unique<platform::Image>(QStringLiteral("Foto1"), sheet));
        platform::Image& i = *images.back();
        i.move(platform::pixelsToTwips(at.x()), platform::pixelsToTwips(at.y()),
               platform::pixelsToTwips(40), platform::pixelsToTwips(30));
        i.setStretch(platform::True);
        i.setAccessibleName(name);
        i.setVisible(platform::flag(visible));
        return i;
    }

    // Here the caption is what a reader gets as the name, so no accessible name is set, unlike for
    // image().
    platform::Label& label(const QString& caption, QPoint at, bool visible = true) {
        labels.push_back(std::make_unique<platform::Label>(QStringLiteral("Label1"), sheet));
        platform::Label& l = *labels.back();
        l.move(platform::pixelsToTwips(at.x()), platform::pixelsToTwips(at.y()),
               platform::pixelsToTwips(40), platform::pixelsToTwips(12));
        l.setCaption(caption);
        l.setVisible(platform::flag(visible));
        return l;
    }

    // Where a control is on the screen, worked out from the widgets that hold it.
    QRect screenPlace(const platform::WindowlessControl& c) const {
        // Computed at the moment of the call, so a later call follows the sheet when it has moved.
        // It does not go through the accessible interface, which leaves the tests something
        // independent to compare with.
        return QRect(sheet.clientWidget()->mapToGlobal(c.pixelRect().topLeft()),
                     c.pixelRect().size());
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // labels and images go while the sheet they were created in still exists, and the sheet and
    // viewport go before the window.
    QWidget window;
    platform::PictureBox viewport{QStringLiteral("Frame1"), &window, platform::Border::None};
    platform::PictureBox sheet{QStringLiteral("Picture1"), viewport.clientWidget(),
                               platform::Border::None};
    std::vector<std::unique_ptr<platform::Image>> images;
    std::vector<std::unique_ptr<platform::Label>> labels;
};

TEST_F(Sheet, ControlsAreChildrenOfTheirLayerInOrderWithRoleNameStateAndScreenPlace) {
    platform::Image& hidden = image(QString(), {0, 0}, false);
    platform::Image& first = image(QStringLiteral("mare.jpg"), {0, 0});
    platform::Label& caption = label(QStringLiteral("mare.jpg"), {0, 32});
    platform::Image& below = image(QStringLiteral("monti.jpg"), {0, 200}); // under the viewport

    // The controls can be reached by two ways, the layer they are drawn on and the box that
    // contains it. Both must list the same four children with the same indices, but a child's
    // parent is the box and not the layer.
    QAccessibleInterface* layer = accessible(first.layer());
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->childCount(), 4);
    QAccessibleInterface* box = accessible(sheet.widget());
    ASSERT_EQ(box->childCount(), 4);
    struct Expected {
        const platform::WindowlessControl* control;
        QAccessible::Role role;
        const char* name;
        bool showing;
    };
    // In creation order. The hidden image still takes place 0, so hiding a control does not
    // renumber the others. The last image covers y 200 to 229 of the sheet while the viewport
    // shows 0 to 99, so it is not showing although its own visible flag is set.
    const Expected expected[] = {{&hidden, QAccessible::Graphic, "", false},
                                 {&first, QAccessible::Graphic, "mare.jpg", true},
                                 {&caption, QAccessible::StaticText, "mare.jpg", true},
                                 {&below, QAccessible::Graphic, "monti.jpg", false}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* child = layer->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->role(), expected[i].role);
        EXPECT_EQ(child->text(QAccessible::Name), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(showing(child), expected[i].showing);
        EXPECT_EQ(child->rect(), screenPlace(*expected[i].control));
        EXPECT_EQ(layer->indexOfChild(child), i);
        // Asking twice must give the same pointer: a reader may keep an interface and compare it
        // with one it gets later.
        EXPECT_EQ(layer->child(i), child) << "the same interface each time";
        // A reader meets them as the children of the sheet, the box that holds them.
        EXPECT_EQ(child->parent(), box);
        EXPECT_EQ(box->indexOfChild(child), i);
        EXPECT_EQ(box->child(i), child);
    }
    EXPECT_TRUE(layer->child(0)->state().invisible) << "a hidden control";
    EXPECT_FALSE(layer->child(3)->state().invisible) << "shown, but scrolled out of the viewport";
    EXPECT_TRUE(layer->child(3)->state().offscreen);
    // One past the end and a negative index both give null rather than a neighbouring control.
    EXPECT_EQ(layer->child(4), nullptr);
    EXPECT_EQ(layer->child(-1), nullptr);

    // The sheet moves up in its viewport: the lower picture comes into view, the first goes.
    sheet.setTop(platform::pixelsToTwips(-180));
    // With the sheet at -180 the first image runs from y -180 to -151 of the viewport, above its
    // top edge, and the lower one from 200 - 180 = 20 to 49, inside its 100 pixels. The interfaces
    // must work this out anew, as nothing was changed on the controls themselves.
    EXPECT_FALSE(showing(layer->child(1)));
    EXPECT_TRUE(showing(layer->child(3)));
    EXPECT_EQ(layer->child(3)->rect(), screenPlace(below));
    // The same place by plain arithmetic from the window: the viewport is at (50, 20), so the
    // image lies at x 50 and y 20 + 20 = 40. This would show a mistake that screenPlace shared
    // with the interface.
    EXPECT_EQ(layer->child(3)->rect().topLeft(), window.mapToGlobal(QPoint(50, 20 + 200 - 180)));

    // Hiding the viewport hides them all.
    viewport.setVisible(platform::False);
    // The control's own flag is still set, so invisible has to take account of the widgets that
    // hold it.
    EXPECT_TRUE(layer->child(3)->state().invisible);
}

TEST_F(Sheet, PictureBoxesArePanels) {
    for (platform::PictureBox* box : {&viewport, &sheet}) {
        QAccessibleInterface* iface = accessible(box->widget());
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Pane) << box->name().toStdString();
        EXPECT_EQ(iface->rect(),
                  QRect(box->widget()->mapToGlobal(QPoint(0, 0)), box->widget()->size()));
    }
}

TEST_F(Sheet, AHitTestFindsTheTopmostShownControlAtAScreenPoint) {
    // The three images overlap or touch on purpose: this one covers x 10 to 49, the front one 30
    // to 69 and the hidden one 60 to 99, all over y 10 to 39. The front one is created later and
    // therefore lies on top.
    platform::Image& back = image(QStringLiteral("sotto.bmp"), {10, 10});
    platform::Image& front = image(QStringLiteral("sopra.bmp"), {30, 10});
    image(QStringLiteral("nascosta.bmp"), {60, 10}, false);
    QAccessibleInterface* layer = accessible(back.layer());
    // Turns a point of the sheet into a screen point, which childAt expects, and gives the name
    // hit. A miss becomes a text of its own, so that it cannot be confused with a control whose
    // name is empty.
    const auto at = [&](QPoint p) {
        const QPoint screen = sheet.clientWidget()->mapToGlobal(p);
        QAccessibleInterface* hit = layer->childAt(screen.x(), screen.y());
        return hit ? hit->text(QAccessible::Name) : QStringLiteral("(none)");
    };
    // The centre is x 29, just left of the front image's edge at 30, so only the back image is
    // there. The front image's centre, x 49, still lies on the back one and must give the front.
    EXPECT_EQ(at(back.pixelRect().center()), QStringLiteral("sotto.bmp"));
    EXPECT_EQ(at(front.pixelRect().center()), QStringLiteral("sopra.bmp"));
    EXPECT_EQ(at({35, 20}), QStringLiteral("sopra.bmp")) << "where they overlap, the later one";
    // x 75 is past the front image's last column, 69, and inside the hidden one, so a hit here
    // could come only from the hidden image.
    EXPECT_EQ(at({75, 20}), QStringLiteral("(none)")) << "a hidden control is not hit";
    EXPECT_EQ(at({150, 90}), QStringLiteral("(none)"));
    // From the window down, as a screen reader looks for what is under the mouse.
    QAccessibleInterface* i = accessible(&window);
    const QPoint centre = front.layer()->mapToGlobal(front.pixelRect().center());
    // Goes one level down at each step and stops when childAt gives null, which leaves i at the
    // deepest element. A level that failed to pass the point on would end the walk early, at a
    // container with another role and name.
    while (QAccessibleInterface* deeper = i->childAt(centre.x(), centre.y()))
        i = deeper;
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("sopra.bmp"));
    EXPECT_EQ(i->role(), QAccessible::Graphic);
}

TEST_F(Sheet, NamesAreShownAsTheScreenShowsThemAndFollowTheirChanges) {
    platform::Label& l = label(QStringLiteral("vecchio.bmp"), {0, 0});
    // Fetched once, before the changes: the later reads go through this same interface, so it must
    // take the name from the control each time and not keep a copy.
    QAccessibleInterface* child = accessible(l.layer())->child(0);
    l.setCaption(QStringLiteral("nuovo.bmp"));
    EXPECT_EQ(child->text(QAccessible::Name), QStringLiteral("nuovo.bmp"));
    // A byte of a host name that is not UTF-8 is drawn, and read, as the replacement character.
    l.setCaption(QStringLiteral("caf") + QChar(0xDC00 + 0xE9) + QStringLiteral(".bmp"));
    // The unit put in the caption is 0xDC00 + 0xE9 = 0xDCE9, a lone low surrogate that carries the
    // byte 0xE9. It is not valid text by itself, so the reader gets U+FFFD in its place and the
    // rest of the name unchanged.
    EXPECT_EQ(child->text(QAccessible::Name), QStringLiteral("caf\uFFFD.bmp"));
    platform::Image& i = image(QStringLiteral("x") + QChar(0xDC00 + 0xFF), {0, 20});
    EXPECT_EQ(accessible(i.layer())->child(1)->text(QAccessible::Name), QStringLiteral("x\uFFFD"));
}

// The layer's order against a plain list, through a long run of controls that come and go in a
// random order: a sheet refilled many times, its controls removed from anywhere.
TEST_F(Sheet, PlacesStayRightThroughManyControlsComingAndGoing) {
    // The fixed seed makes each run add and remove the same controls, so a failure can be
    // repeated.
    QRandomGenerator rng(12);
    std::vector<std::unique_ptr<platform::Label>> reference;
    platform::WindowlessLayer& layer = platform::windowlessLayerOf(sheet);
    int named = 0;
    for (int round = 0; round < 6; ++round) {
        const int adds = 1 + static_cast<int>(rng.bounded(1500));
        for (int i = 0; i < adds; ++i) {
            reference.push_back(std::make_unique<platform::Label>(QStringLiteral("Label1"), sheet));
            reference.back()->setCaption(QString::number(named++));
        }
        // bounded() leaves out its upper limit, so at most size - 1 controls go and at least one
        // stays. That keeps the limit passed to bounded() in the loop above zero and makes
        // reference.back() valid after the last round.
        const int removes = static_cast<int>(rng.bounded(static_cast<quint32>(reference.size())));
        for (int i = 0; i < removes; ++i)
            reference.erase(reference.begin() +
                            rng.bounded(static_cast<quint32>(reference.size())));
        ASSERT_EQ(layer.controlCount(), static_cast<int>(reference.size()));
        // Checks both directions, index to control and control to index, for the whole list after
        // each round. The assertions are fatal, so the first wrong place ends the test instead of
        // repeating itself for thousands of controls.
        for (int i = 0; i < static_cast<int>(reference.size()); ++i) {
            ASSERT_EQ(layer.controlByIndex(i), reference[i].get())
                << "round " << round << " at " << i;
            ASSERT_EQ(layer.indexOfControl(*reference[i]), i);
        }
    }
    QAccessibleInterface* iface = accessible(&layer);
    // The captions are numbered on through the rounds and so are unique: finding the last one at
    // the last index shows that the accessible tree follows the layer's order too.
    ASSERT_EQ(iface->childCount(), static_cast<int>(reference.size()));
    EXPECT_EQ(iface->child(iface->childCount() - 1)->text(QAccessible::Name),
              reference.back()->caption());
    reference.clear();
    EXPECT_EQ(iface->childCount(), 0);
    EXPECT_EQ(layer.controlByIndex(0), nullptr);
}

// Runs events until the controls gathered so far have been announced: the first announcement of
// a control's coming.
std::vector<AccessibilityOn::Announced> waitForComing(const AccessibilityOn& on) {
    // Creation is announced later, from the event loop, so events must run before there is
    // something to read. After 10 seconds the wait fails and the list returned is empty. The list
    // holds each creation recorded so far, so a test that waits for a second batch must clear the
    // record first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !on.of(QAccessible::ObjectCreated).empty(); }, 10000));
    return on.of(QAccessible::ObjectCreated);
}

TEST_F(Sheet, ControlsComingTogetherAreAnnouncedOnceAsTheLastNewChildOfTheirLayer) {
    AccessibilityOn on;
    image(QString(), {0, 0}, false); // a template, hidden
    for (int k = 1; k <= 3; ++k) {
        image(QStringLiteral("p%1.bmp").arg(k), {k * 45, 0});
        label(QStringLiteral("p%1.bmp").arg(k), {k * 45, 32});
    }
    // Nothing has run the event loop since the controls were made, so none of them may have been
    // announced yet. Events from other roles are let through, as they do not concern these
    // controls.
    for (const AccessibilityOn::Announced& a : on.announced)
        EXPECT_TRUE(a.role != QAccessible::Graphic && a.role != QAccessible::StaticText)
            << "told while they come: " << a.type << " " << a.name.toStdString();
    const auto coming = waitForComing(on);
    // Seven controls came, the template and three pairs of image and label, but one event stands
    // for them all. It names the last one made, the third label, at index 6.
    ASSERT_EQ(coming.size(), 1u);
    EXPECT_EQ(coming[0].role, QAccessible::StaticText);
    EXPECT_EQ(coming[0].name, QStringLiteral("p3.bmp"));
    EXPECT_EQ(coming[0].index, 6) << "announced with its place, the last of the seven";
    // What no listener has read is not announced; once read, it is.
    on.announced.clear();
    images[1]->setAccessibleName(QStringLiteral("altro.bmp"));
    images[1]->setTop(platform::pixelsToTwips(10));
    EXPECT_TRUE(on.announced.empty());
    // Child 1 is the first named image, since the template is child 0. Reading its name is what
    // makes the next change worth announcing; the same kind of change just above went unannounced.
    QAccessibleInterface* read = accessible(images[1]->layer())->child(1);
    ASSERT_EQ(read->text(QAccessible::Name), QStringLiteral("altro.bmp"));
    images[1]->setAccessibleName(QStringLiteral("p1.bmp"));
    ASSERT_EQ(on.announced.size(), 1u);
    EXPECT_EQ(on.announced[0].type, QAccessible::NameChanged);
    EXPECT_EQ(on.announced[0].name, QStringLiteral("p1.bmp"));
}

TEST_F(Sheet, WhatHappensToAControlAListenerReadIsAnnouncedWhereItCanBeSeen) {
    AccessibilityOn on;
    image(QString(), {0, 0}, false); // a template, hidden
    platform::Label& l = label(QString(), {0, 0}, false);
    waitForComing(on);
    // Asking for the role alone already counts as reading the label. Without this line the changes
    // below would not be announced.
    ASSERT_EQ(accessible(l.layer())->child(1)->role(), QAccessible::StaticText); // read
    on.announced.clear();
    l.setCaption(QStringLiteral("uno.bmp"));
    l.setVisible(platform::True);
    l.setTop(platform::pixelsToTwips(50));  // in the viewport
    l.setTop(platform::pixelsToTwips(300)); // below it: no one sees it go there
    l.setTop(platform::pixelsToTwips(60));  // back in sight
    l.setVisible(platform::False);
    l.setTop(platform::pixelsToTwips(80)); // hidden: no one reads where it is
    labels.clear();                        // the label goes
    // Keeps the label's own events in the order they came; the template image and the widgets
    // around it are left out.
    std::vector<QAccessible::Event> seen;
    for (const AccessibilityOn::Announced& a : on.announced)
        if (a.role == QAccessible::StaticText)
            seen.push_back(a.type);
    // Eight changes give six events. The new caption is announced although the label is still
    // hidden, then the showing, the move to 50, the move back to 60, the hiding and the
    // destruction. The move to 300, beyond the viewport's 100 pixels, and the one to 80 while
    // hidden add nothing.
    const std::vector<QAccessible::Event> expected{
        QAccessible::NameChanged,     QAccessible::ObjectShow, QAccessible::LocationChanged,
        QAccessible::LocationChanged, QAccessible::ObjectHide, QAccessible::ObjectDestroyed};
    EXPECT_EQ(seen, expected);
    const auto renamed = on.of(QAccessible::NameChanged, QAccessible::StaticText);
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].name, QStringLiteral("uno.bmp"));
    const auto gone = on.of(QAccessible::ObjectDestroyed, QAccessible::StaticText);
    ASSERT_EQ(gone.size(), 1u);
    // Index 1 is the label's place after the template. A listener can still look the child up at
    // this index while it handles the event.
    EXPECT_EQ(gone[0].index, 1) << "announced while it is still there";
    EXPECT_EQ(accessible(images.front()->layer())->childCount(), 1);
}

TEST_F(Sheet, ControlsAListenerReadGoingTogetherAreAnnouncedOnce) {
    AccessibilityOn on;
    for (int k = 0; k < 40; ++k)
        label(QStringLiteral("p%1.bmp").arg(k), {(k % 4) * 45, (k / 4) * 14});
    waitForComing(on);
    QAccessibleInterface* layer = accessible(labels.front()->layer());
    // Reads each of the 40 names, because only a control that has been read has its going
    // announced.
    for (int k = 0; k < layer->childCount(); ++k)
        ASSERT_EQ(layer->child(k)->text(QAccessible::Name), QStringLiteral("p%1.bmp").arg(k));
    on.announced.clear();
    // Erasing up to the last element moves the survivor, p39, onto the first slot, and that
    // destroys p0 before the others. This is why the single event below carries index 0.
    labels.erase(labels.begin(), labels.end() - 1); // 39 go at once
    ASSERT_EQ(on.announced.size(), 1u);
    EXPECT_EQ(on.announced[0].type, QAccessible::ObjectDestroyed);
    EXPECT_EQ(on.announced[0].index, 0) << "the first to go, while it is still there";
    EXPECT_EQ(layer->childCount(), 1);
    // Once the gathered announcements are out (a newcomer's with them), the next one to go is
    // told again.
    label(QStringLiteral("nuovo.bmp"), {0, 0});
    // The newcomer's creation event tells that the gathered round is over. Until then a further
    // removal would still be counted as part of the earlier one.
    waitForComing(on);
    // p39 has moved up to index 0, ahead of the newcomer. It is the control removed next.
    ASSERT_EQ(layer->child(0)->text(QAccessible::Name), QStringLiteral("p39.bmp"));
    labels.erase(labels.begin());
    // The record was not cleared after the first removal, so the count is that one event and the
    // new one.
    ASSERT_EQ(on.of(QAccessible::ObjectDestroyed).size(), 2u);
    EXPECT_EQ(on.of(QAccessible::ObjectDestroyed).back().index, 0);
}

TEST_F(Sheet, NothingIsAnnouncedWhileNoAssistiveTechnologyListens) {
    // Switched on and off again at once, so the test starts from the state left behind when a
    // listener has gone, not from one where there has never been a listener.
    std::unique_ptr<AccessibilityOn> on = std::make_unique<AccessibilityOn>();
    on.reset();
    // A recorder that is not switched on: a change reaches no one.
    platform::Label& l = label(QStringLiteral("uno.bmp"), {0, 0});
    l.setTop(platform::pixelsToTwips(40));
    EXPECT_FALSE(QAccessible::isActive());
    // The tree is still there to read whenever one comes.
    EXPECT_EQ(accessible(l.layer())->child(0)->text(QAccessible::Name), QStringLiteral("uno.bmp"));
}

// ---- Forms ----

class PlainForm final : public platform::Form {
public:
    PlainForm()
        : Form(QStringLiteral("ZOOM")) {}
};

TEST(FormAccessibility, AFormIsAWindowCalledByItsCaptionAtItsOuterPlace) {
    PlainForm form;
    form.setCaption(QStringLiteral(" Vistolo    |x|"));
    form.setClientSize(3000, 2000);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.widget()));
    QAccessibleInterface* window = accessible(form.widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    // The leading blank and the run of spaces have to arrive as they were set, not trimmed or
    // joined.
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral(" Vistolo    |x|"));
    // Built from the form's own left, top, width and height, which include the frame, and not from
    // the client size set above. Each value is converted to pixels by itself.
    const QRect outer(platform::twipsToPixels(form.left()), platform::twipsToPixels(form.top()),
                      platform::twipsToPixels(form.width()),
                      platform::twipsToPixels(form.height()));
    EXPECT_EQ(window->rect(), outer);
    EXPECT_FALSE(window->state().invisible);

    // The recorder starts after the form is shown and captioned, so the one rename counted below
    // is the one made here.
    AccessibilityOn on;
    form.setCaption(QStringLiteral("mare.jpg"));
    const auto renamed = on.of(QAccessible::NameChanged, QAccessible::Window);
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].name, QStringLiteral("mare.jpg"));
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("mare.jpg"));
}

// ---- Scroll bar ----

TEST(ScrollBarAccessibility, TheValueAndTheRangeAreRead) {
    // The host is not shown: the value and range can be read without a window on the screen.
    QWidget host;
    platform::VScrollBar bar(QStringLiteral("VScroll1"), &host);
    bar.setVisible(platform::True);
    bar.setMin(0);
    bar.setMax(20);
    bar.setValue(7);
    QAccessibleInterface* iface = accessible(bar.widget());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ScrollBar);
    QAccessibleValueInterface* value = iface->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 7);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 20);
    // A maximum below the minimum: the range read runs between them.
    bar.setMax(-4);
    bar.setValue(-3);
    EXPECT_EQ(value->currentValue().toInt(), -3);
    // The bar's minimum is still 0 and its maximum is now -4. The interface gives the lower of the
    // two as the minimum, so a reader finds -3 within -4 to 0 instead of a range that runs
    // backwards.
    EXPECT_EQ(value->minimumValue().toInt(), -4);
    EXPECT_EQ(value->maximumValue().toInt(), 0);
}

// ---- Dialogs ----

TEST(DialogAccessibility, TheInputBoxReadsItsPromptAndItsFieldWithTheProposedText) {
    const std::unique_ptr<QInputDialog> box =
        platform::makeInputBox(QStringLiteral("Intervallo in secondi"), QStringLiteral("Vistolo"),
                               QStringLiteral("1"), nullptr);
    // Shown rather than executed, so the call returns and the test can read the dialog and send it
    // keys.
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QAccessibleInterface* dialog = accessible(box.get());
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Vistolo"));
    EXPECT_NE(findNamed(dialog, QAccessible::StaticText, QStringLiteral("Intervallo in secondi")),
              nullptr);
    const std::vector<QAccessibleInterface*> fields =
        descendantsOfRole(dialog, QAccessible::EditableText);
    ASSERT_EQ(fields.size(), 1u);
    // An edit field has no text of its own to be called by, so it takes the prompt as its name;
    // what it contains is read as its value.
    EXPECT_EQ(fields[0]->text(QAccessible::Name), QStringLiteral("Intervallo in secondi"));
    EXPECT_EQ(fields[0]->text(QAccessible::Value), QStringLiteral("1"));
    ASSERT_NE(fields[0]->textInterface(), nullptr);
    EXPECT_EQ(fields[0]->textInterface()->text(0, fields[0]->textInterface()->characterCount()),
              QStringLiteral("1"));
    EXPECT_TRUE(fields[0]->state().focused) << "the field takes the keys";
    QStringList buttons;
    for (QAccessibleInterface* b : descendantsOfRole(dialog, QAccessible::Button))
        buttons << b->text(QAccessible::Name);
    // Looked up by name, so the order of the buttons does not matter here. On failure the names
    // found are printed.
    EXPECT_TRUE(buttons.contains(QStringLiteral("OK")))
        << buttons.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Cancel")))
        << buttons.join(QLatin1Char(',')).toStdString();
    // No element of the dialog may be left without a name. On failure the description of the tree
    // is printed with the list.
    EXPECT_EQ(testing_support::unnamed(dialog), QStringList())
        << testing_support::described(dialog).join(QLatin1Char('\n')).toStdString();
    // The standard keys: what is typed replaces the proposal, Return accepts.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(box->result(), QDialog::Accepted);
    // The proposal was "1": a result of "5", and not "15" or "51", shows that the proposed text
    // was selected when the box opened.
    EXPECT_EQ(box->textValue(), QStringLiteral("5"));
}

TEST(DialogAccessibility, TheMessageBoxReadsItsTextAndButtons) {
    const std::unique_ptr<QMessageBox> box = platform::makeMessageBox(
        QStringLiteral("Impossibile accedere"), platform::mb::RetryCancel | platform::mb::Critical,
        QStringLiteral("Vistolo"), nullptr);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QAccessibleInterface* dialog = accessible(box.get());
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Vistolo"));
    EXPECT_NE(findNamed(dialog, QAccessible::StaticText, QStringLiteral("Impossibile accedere")),
              nullptr);
    QStringList buttons;
    for (QAccessibleInterface* b : descendantsOfRole(dialog, QAccessible::Button))
        buttons << b->text(QAccessible::Name);
    // Compared as a whole, so the order counts and a further button would fail the test.
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Retry"), QStringLiteral("Cancel")}));
    EXPECT_EQ(testing_support::unnamed(dialog), QStringList())
        << testing_support::described(dialog).join(QLatin1Char('\n')).toStdString();
    // Escape answers Cancel, the standard key of the box.
    QTest::keyClick(box.get(), Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    // The box has only been hidden and is still owned here, so it can be asked which button
    // answered. Escape has to count as a press of Cancel, not as closing without an answer.
    EXPECT_EQ(box->clickedButton(), box->button(QMessageBox::Cancel));
}

} // namespace
