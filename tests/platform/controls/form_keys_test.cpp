#include "platform/controls/form.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A form that counts its key releases.
class KeyForm final : public platform::Form {
public:
    explicit KeyForm(const QString& name)
        : Form(name) {
        setClientSize(3000, 2010);
        setKeyPreview(platform::True);
    }
    int keyUps = 0;

protected:
    void Form_KeyUp(int code, int) override {
        if (code == platform::key::Escape)
            ++keyUps;
    }
};

void showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// Where the press of Esc went before its release reached the form.
enum class PressIn { TheForm, AnotherWindow, NoWhere };

class FormKeyStroke : public ::testing::TestWithParam<PressIn> {};

TEST_P(FormKeyStroke, AReleaseIsAKeyUpOnlyWhereItsPressWent) {
    KeyForm form(QStringLiteral("Keys"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.widget()));
    QWidget other;
    other.resize(100, 100);
    showActive(&other);
    switch (GetParam()) {
    case PressIn::TheForm:
        QTest::keyPress(form.widget(), Qt::Key_Escape);
        break;
    case PressIn::AnotherWindow: // a popup menu, a box: the press closed it
        QTest::keyPress(&other, Qt::Key_Escape);
        other.hide();
        break;
    case PressIn::NoWhere: // the press went to another program
        break;
    }
    QTest::keyRelease(form.widget(), Qt::Key_Escape);
    EXPECT_EQ(form.keyUps, GetParam() == PressIn::TheForm ? 1 : 0);
    // The next stroke typed in the form is its own.
    QTest::keyClick(form.widget(), Qt::Key_Escape);
    EXPECT_EQ(form.keyUps, GetParam() == PressIn::TheForm ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Presses, FormKeyStroke,
                         ::testing::Values(PressIn::TheForm, PressIn::AnotherWindow,
                                           PressIn::NoWhere),
                         [](const ::testing::TestParamInfo<PressIn>& stroke) {
                             switch (stroke.param) {
                             case PressIn::TheForm:
                                 return "TheForm";
                             case PressIn::AnotherWindow:
                                 return "AnotherWindow";
                             case PressIn::NoWhere:
                                 break;
                             }
                             return "NoWhere";
                         });

TEST(FormKeyboard, AShownFormTakesTheKeyboardAndClosingGivesItBack) {
    KeyForm main(QStringLiteral("Main"));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.widget()));
    KeyForm viewer(QStringLiteral("Viewer"));
    viewer.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(viewer.widget())) << "the form shown takes the keys";
    // Brought to the front again after the main window took the keyboard.
    main.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.widget()));
    viewer.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(viewer.widget())) << "brought to the front";
    viewer.unload();
    EXPECT_TRUE(QTest::qWaitForWindowActive(main.widget())) << "closing gives the keys back";
}

TEST(FormKeyboard, AModalBoxKeepsTheKeyboardWhileItIsOpen) {
    KeyForm main(QStringLiteral("Main"));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.widget()));
    QDialog box(main.widget());
    box.setWindowModality(Qt::ApplicationModal);
    platform::activateWhenShown(&box);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box)) << "a box that is shown takes the keys";
    // The activation of the main window, then the box's answer to it, each one pass of events.
    main.widget()->activateWindow();
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &box) << "the main window took the keys";
    box.hide();
}

} // namespace
