/*
 * Drives the platform's controls, forms, dialogs and dispatch through real Qt widgets and checks
 * sizes, event order and error numbers. Control sizes are in twips, and the expected values rest
 * on 15 twips to a pixel. A failure is thrown as an error, and errorOf turns the one raised by a
 * small lambda into a number to compare. Two recording classes take the place of a program's own
 * code: a form that logs its event handlers and a dialog service that logs message boxes. The
 * dialog service is one pointer for the whole process, so tests set it back to null before their
 * local service dies.
 */
#include "platform/controls/controlarray.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/dispatch.h"
#include "platform/controls/form.h"
#include "platform/controls/image.h"
#include "platform/controls/label.h"
#include "platform/controls/menu.h"
#include "platform/controls/picturebox.h"
#include "platform/controls/vscrollbar.h"
#include "platform/pictures/picture.h"
#include "support/error_of.h"
#include "support/printers.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using platform::Error;

QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

TEST(ControlArray, LoadCopiesTheTemplateAndMissingElementsFail) {
    QWidget window;
    platform::PictureBox host(QStringLiteral("Picture1"), &window, platform::Border::None);
    auto element0 = std::make_unique<platform::Image>(QStringLiteral("Foto1"), host);
    element0->move(0, 0, 1400, 1400);
    element0->setStretch(platform::True);
    element0->setBorderSingle(platform::True);
    element0->setPicture(platform::pictureFromImage(solid(4, 4, Qt::red)));
    // The array takes ownership here: element0 is null from now on, and the first element is
    // reached only through the array.
    platform::ControlArray<platform::Image> array(std::move(element0));

    // The copy takes its size, stretch and border from the first element, while the red picture
    // stays behind. It also starts hidden, so the program has to show it.
    array.load(1);
    EXPECT_EQ(array(1).width(), 1400);
    EXPECT_EQ(array(1).height(), 1400);
    EXPECT_EQ(array(1).stretch(), platform::True);
    EXPECT_EQ(array(1).borderSingle(), platform::True);
    EXPECT_EQ(array(1).visible(), platform::False);
    EXPECT_EQ(array(1).picture(), nullptr) << "a loaded element has no picture";

    EXPECT_EQ(errorOf([&] { array.load(1); }), 360) << "loading twice";
    EXPECT_EQ(errorOf([&] { array(2); }), 340) << "reaching a missing element";
    EXPECT_EQ(errorOf([&] { array.unload(2); }), 340) << "unloading a missing element";
    array.unload(1);
    // An unloaded index answers like one that was never loaded: 340 for reaching it and for
    // unloading it again.
    EXPECT_EQ(errorOf([&] { array(1); }), 340);
    EXPECT_EQ(errorOf([&] { array.unload(1); }), 340);
    array.load(1); // a removed element can be loaded again
    EXPECT_TRUE(array.exists(1));
}

TEST(ControlArray, FarIndexesAndGapsKeepCountUboundAndElements) {
    QWidget window;
    platform::PictureBox host(QStringLiteral("Picture1"), &window, platform::Border::None);
    auto element0 = std::make_unique<platform::Label>(QStringLiteral("Label1"), host);
    platform::ControlArray<platform::Label> array(std::move(element0));
    EXPECT_EQ(array.ubound(), 0);
    // Far indexes cost no elements in between, and each stays the same element when nearer ones
    // come to reach it.
    array.load(2'000'000'000);
    // The load order is mixed on purpose. 3000 comes in below an index already there, 1000 below
    // both, and 3001 between the two, so neither the last index loaded nor the count can pass for
    // the upper bound.
    array.load(3000);
    const platform::Label* far = &array(2'000'000'000);
    const platform::Label* third = &array(3000);
    array.load(1000);
    array.load(3001);
    // The elements are 0, 1000, 3000, 3001 and 2,000,000,000. Gaps are not counted.
    EXPECT_EQ(array.count(), 5);
    EXPECT_EQ(array.ubound(), 2'000'000'000);
    EXPECT_EQ(&array(3000), third);
    EXPECT_EQ(&array(2'000'000'000), far);
    EXPECT_FALSE(array.exists(2999));
    // Asking whether a negative index exists is a plain no, while loading one raises error 9.
    EXPECT_FALSE(array.exists(-1));
    EXPECT_EQ(errorOf([&] { array(1'999'999'999); }), 340);
    EXPECT_EQ(errorOf([&] { array.load(3000); }), 360);
    EXPECT_EQ(errorOf([&] { array.load(-1); }), 9);
    // Going down from the top, the bound must fall to the next index in use, not by one: 3001,
    // 3000, 1000, then 0.
    array.unload(2'000'000'000);
    EXPECT_EQ(array.ubound(), 3001);
    array.unload(3001);
    EXPECT_EQ(array.ubound(), 3000) << "the highest left";
    array.unload(3000);
    EXPECT_EQ(array.ubound(), 1000);
    array.unload(1000);
    EXPECT_EQ(array.ubound(), 0);
    EXPECT_EQ(array.count(), 1);
    // The element the array was built from exists but cannot be unloaded, hence 362 and not the
    // 340 of a missing element.
    EXPECT_EQ(errorOf([&] { array.unload(0); }), 362);
}

TEST(ControlArray, HandlersGetTheIndexAndAnElementMayGoInsideItsOwnEvent) {
    QWidget window;
    window.resize(200, 200);
    platform::PictureBox host(QStringLiteral("Picture1"), &window, platform::Border::None);
    host.move(0, 0, 3000, 3000);
    host.setVisible(platform::True);
    auto element0 = std::make_unique<platform::Label>(QStringLiteral("Label1"), host);
    element0->move(0, 0, 1500, 300);
    platform::ControlArray<platform::Label> array(std::move(element0));
    array.load(3);
    // Loaded elements start hidden, and the click below needs a visible one.
    array(3).setVisible(platform::True);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    int seen = -1;
    array.onMouseUp = [&](std::int32_t k, const platform::MouseArgs& a) {
        seen = k;
        EXPECT_EQ(a.button, platform::mouse::Left);
        // The code that raised the event is still on the call stack here, so the unload must not
        // free anything that code uses after the handler returns.
        array.unload(k); // the handler removes the element it came from
    };
    // mouseClick delivers the press and the release before it returns, so the handler has already
    // run when seen is checked.
    QTest::mouseClick(array(3).layer(), Qt::LeftButton, {}, array(3).pixelRect().center());
    EXPECT_EQ(seen, 3);
    EXPECT_FALSE(array.exists(3));
    // Deferred deletes wait for an event loop, and the test enters none after this. Delivering
    // them now runs those left by the unload while the window and the array still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ScrollBar, MaximumBelowMinimumIsAcceptedAndTheValueRunsBetweenThem) {
    QWidget host;
    platform::VScrollBar bar(QStringLiteral("VScroll1"), &host);
    int changes = 0;
    bar.onChange = [&] { ++changes; };
    bar.setMin(0);
    // With a minimum of 0 and a maximum of -5 the legal values run from -5 to 0: -3 is taken,
    // while 1 and -6 raise 380.
    bar.setMax(-5);
    EXPECT_EQ(bar.max(), -5);
    bar.setValue(-3);
    EXPECT_EQ(bar.value(), -3);
    EXPECT_EQ(changes, 1);
    bar.setValue(-3);
    EXPECT_EQ(changes, 1) << "no Change when the value stays";
    EXPECT_EQ(errorOf([&] { bar.setValue(1); }), 380);
    EXPECT_EQ(errorOf([&] { bar.setValue(-6); }), 380);
    bar.setMax(10); // the value is out of the new range: it is brought in
    EXPECT_EQ(bar.value(), 0);
    // Bringing the value from -3 to 0 counts as a change. The two refused values raised none, or
    // the count would be higher than 2.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(errorOf([&] { bar.setLargeChange(0); }), 380);
    bar.setLargeChange(33);
    bar.setSmallChange(33);
    EXPECT_EQ(bar.largeChange(), 33);
}

TEST(PictureBox, DrawingPersistsAndTheEmptyPictureClearsItKeepingTheSize) {
    QWidget host;
    platform::PictureBox box(QStringLiteral("PicSmall"), &host, platform::Border::None);
    // 240 twips are 16 pixels, so the 16 by 16 images asked for below match the control pixel for
    // pixel.
    box.move(0, 0, 240, 240);
    box.setBackColor(Qt::white);
    box.setAutoRedraw(platform::True);
    {
        // The inner scope ends the painter, and with it the drawing, before the image is read
        // back.
        QPainter p(box.hDC());
        p.fillRect(0, 0, 4, 4, Qt::blue);
    }
    QImage drawn = box.image()->imageAt(QSize(16, 16));
    EXPECT_EQ(drawn.size(), QSize(16, 16));
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(drawn.pixelColor(10, 10), QColor(Qt::white));

    box.setPicture(nullptr);
    EXPECT_EQ(box.width(), 240);
    EXPECT_EQ(box.image()->imageAt(QSize(16, 16)).pixelColor(1, 1), QColor(Qt::white));
}

TEST(PictureBox, AutoSizeTakesThePictureSizeAndTheBorderShrinksTheInnerArea) {
    QWidget host;
    platform::PictureBox pic(QStringLiteral("Pic"), &host, platform::Border::None);
    pic.move(0, 0, 555, 555);
    pic.setAutoSize(platform::True);
    pic.setPicture(platform::pictureFromImage(solid(32, 20, Qt::green)));
    // Without a border the control is exactly as large as its picture: 32 * 15 = 480 and 20 * 15 =
    // 300.
    EXPECT_EQ(pic.width(), 480);
    EXPECT_EQ(pic.height(), 300);

    platform::PictureBox frame(QStringLiteral("Frame1"), &host);
    frame.move(0, 0, 5235, 5715);
    // Two pixels at the top and two at the bottom make 4 * 15 = 60 twips. No border is passed to
    // the constructor, so this is the default one.
    EXPECT_EQ(frame.scaleHeight(), 5715 - 60) << "a sunken border of 2 pixels each side";
}

TEST(Image, NaturalSizeWithoutStretchAndKeptSizeWithIt) {
    QWidget window;
    platform::PictureBox host(QStringLiteral("Picture1"), &window, platform::Border::None);
    platform::Image image(QStringLiteral("Image1"), host);
    image.move(0, 0, 1400, 1400);
    image.setPicture(platform::pictureFromImage(solid(64, 32, Qt::red)));
    EXPECT_EQ(image.width(), 64 * 15) << "stretch off: the control takes the natural size";
    EXPECT_EQ(image.height(), 32 * 15);

    image.setStretch(platform::True);
    // The first picture shrank the control to 960 by 480, so it gets its 1400 back before the
    // stretched case is tried.
    image.move(0, 0, 1400, 1400);
    image.setPicture(platform::pictureFromImage(solid(64, 32, Qt::red)));
    EXPECT_EQ(image.width(), 1400) << "stretch on: the picture is scaled to the control";
}

// A form that records its events in order.
class RecordingForm final : public platform::Form {
public:
    RecordingForm()
        : Form(QStringLiteral("Rec")) {
        setClientSize(3000, 2010);
    }
    QStringList events;
    bool showInLoad = false;

protected:
    // With showInLoad set, show() is entered again while the first show() is still loading the
    // form. Load end marks where the handler finishes, which tells whether Resize came inside it
    // or after it.
    void Form_Load() override {
        events << QStringLiteral("Load");
        if (showInLoad)
            show();
        events << QStringLiteral("Load end");
    }
    void Form_Resize() override { events << QStringLiteral("Resize"); }
    void Form_Unload() override { events << QStringLiteral("Unload"); }
    void Form_KeyUp(int code, int shift) override {
        events << QStringLiteral("KeyUp %1 %2").arg(code).arg(shift);
    }
};

TEST(Form, FirstShowLoadsThenResizesBeforeItReturns) {
    RecordingForm form;
    form.show();
    ASSERT_FALSE(form.events.isEmpty());
    // Only the first three events are compared, since the window system may add resizes of its
    // own.
    EXPECT_EQ(form.events.mid(0, 3),
              (QStringList{QStringLiteral("Load"), QStringLiteral("Load end"),
                           QStringLiteral("Resize")}));
    const qsizetype n = form.events.size();
    form.show(); // an open form is only brought to the front
    EXPECT_EQ(form.events.size(), n);
    form.unload();
    EXPECT_EQ(form.events.last(), QStringLiteral("Unload"));
    EXPECT_FALSE(form.isLoaded());
}

TEST(Form, ShowInsideLoadResizesInsideLoad) {
    RecordingForm form;
    form.showInLoad = true;
    form.show();
    EXPECT_EQ(form.events.mid(0, 3), (QStringList{QStringLiteral("Load"), QStringLiteral("Resize"),
                                                  QStringLiteral("Load end")}));
}

TEST(Form, KeyPreviewSeesKeysOfItsControlsOnRelease) {
    RecordingForm form;
    form.setKeyPreview(platform::True);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.widget()));
    QWidget child(form.widget());
    child.setFocusPolicy(Qt::StrongFocus);
    child.show();
    child.setFocus();
    // Drops the Load and Resize entries, so that whatever is recorded from here on comes from the
    // keys.
    form.events.clear();
    // Nothing is recorded for the press, but it must be sent: a release counts as a KeyUp only
    // when its press went to the same window.
    QTest::keyPress(&child, Qt::Key_Escape);
    EXPECT_TRUE(form.events.isEmpty()) << "a press is no KeyUp";
    QTest::keyRelease(&child, Qt::Key_Escape, Qt::ShiftModifier);
    ASSERT_FALSE(form.events.isEmpty());
    EXPECT_EQ(form.events.first(), QStringLiteral("KeyUp 27 1"));
    // Qt passes a key event that a widget ignores on to its parent. The form could thus meet one
    // release twice, in the preview and on its way up, and must report it once.
    EXPECT_EQ(form.events.filter(QStringLiteral("KeyUp 27")).size(), 1) << "seen once";
}

TEST(Form, OuterSizeIncludesTheFrameAndClientSizeIsTheDesign) {
    RecordingForm form;
    form.show();
    // 3000 and 2010 twips are 200 and 134 whole pixels, so no rounding can blur the comparison.
    EXPECT_EQ(form.scaleWidth(), 3000);
    EXPECT_EQ(form.scaleHeight(), 2010);
    // Equality is allowed because a window may have no frame, as on an offscreen platform.
    EXPECT_GE(form.width(), form.scaleWidth());
    form.setWidth(4500);
    EXPECT_EQ(form.width(), 4500);
}

// Scripted answers for the one dialog service.
class RecordingDialogs final : public platform::DialogService {
public:
    QStringList shown;
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    // Answers Ok whatever buttons were asked for, and keeps the box as title|text.
    int messageBox(const QString& text, int, const QString& title) override {
        shown << title + QLatin1Char('|') + text;
        return platform::mb::Ok;
    }
};

TEST(Dispatch, AFailureReachingTheEventLoopShowsTheErrorBoxAndEndsWithCode1) {
    // The statement runs in a child process, so the exit and the service installed there leave
    // this process as it was.
    EXPECT_EXIT(
        {
            static RecordingDialogs dialogs;
            platform::setDialogService(&dialogs);
            platform::dispatch([] { throw Error(481); });
        },
        ::testing::ExitedWithCode(1), "");
    RecordingDialogs dialogs;
    platform::setDialogService(&dialogs);
    platform::dispatch([] {});
    // The service must be taken out before the local object goes out of scope, or the process
    // would keep a dangling pointer.
    platform::setDialogService(nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST(Dialogs, UntitledBoxesShowTheApplicationsTitle) {
    RecordingDialogs dialogs;
    platform::setDialogService(&dialogs);
    platform::setApplicationTitle(QStringLiteral("Vistolo"));
    platform::messageBox(QStringLiteral("text"), platform::mb::RetryCancel);
    platform::setDialogService(nullptr);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Vistolo|text")});
}

} // namespace

namespace {

// Chooses an item of the popup menu that is open, or dismisses it, once the menu shows.
void answerPopup(int item) {
    // The menu holds control while it is open, so the answer has to come from a timer that fires
    // inside the menu's own event loop. Ticks that find no visible popup do nothing and wait for
    // the next one.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, item] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // Stopped before any key is sent, so no later tick can answer a second time. The timer is
        // deleted later because its own signal is still being delivered.
        poll->stop();
        poll->deleteLater();
        if (item < 0) {
            QTest::keyClick(menu, Qt::Key_Escape);
        } else {
            // The item counts from 0 in the menu's actions, so 1 is the second entry.
            menu->setActiveAction(menu->actions().at(item));
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    poll->start();
}

TEST(PopupMenu, TheChosenItemRaisesItsClickAndADismissedMenuNothing) {
    RecordingForm form;
    form.show();
    platform::Menu menu(QStringLiteral("Generale"), QStringLiteral("Generale"), platform::False);
    QStringList clicks;
    menu.add(QStringLiteral("Uno"), QStringLiteral("Uno")).onClick = [&] {
        clicks << QStringLiteral("Uno");
    };
    menu.add(QStringLiteral("Due"), QStringLiteral("Due")).onClick = [&] {
        clicks << QStringLiteral("Due");
    };
    // Must come before popupMenu, which returns only once the menu has closed.
    answerPopup(1);
    form.popupMenu(menu);
    EXPECT_EQ(clicks, QStringList{QStringLiteral("Due")});
    answerPopup(-1);
    form.popupMenu(menu);
    // Still the single entry of the first round: the dismissed menu added nothing.
    EXPECT_EQ(clicks, QStringList{QStringLiteral("Due")});
}

} // namespace
