#pragma once

// A main window started on fixture drives made in a temporary folder, with the means to look at
// its tree and to click its nodes as the user does.
#include "app/foto.h"
#include "app/globals.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/treewidget.h"
#include "support/pictures.h"
#include "support/printers.h"
#include "support/program_window.h"
#include "support/tempfolder.h"
#include "tree/tree_state.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tree_tests {

/// Answers every message box with Retry and keeps what it was asked.
class ScriptedDialogs final : public platform::DialogService {
public:
    struct Box {
        QString text;
        int style;
        QString title;
    };
    std::vector<Box> boxes;

    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    int messageBox(const QString& text, int style, const QString& title) override {
        boxes.push_back({text, style, title});
        return platform::mb::Retry;
    }
};

class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        vistolo::resetSharedState();
        vistolo::resetTreeState();
        platform::setDialogService(&dialogs);
    }
    void TearDown() override {
        foto.reset();
        platform::setDialogService(nullptr);
    }

    /// Starts the window on a drive table of folders below the fixture: "A=a;C=c|SISTEMA" names
    /// the folders <fixture>/a and <fixture>/c.
    void start(const QString& drives) {
        QStringList entries;
        for (const QString& entry : drives.split(QLatin1Char(';')))
            entries << entry.left(2) + fixture.path() + QLatin1Char('/') + entry.mid(2);
        table =
            std::make_unique<testing_support::DriveTableOverride>(entries.join(QLatin1Char(';')));
        ASSERT_TRUE(testing_support::showProgramWindow(foto));
    }

    /// Makes folders below the fixture, each a path like "c/Documenti/Foto".
    void folders(const QStringList& paths) const {
        for (const QString& p : paths)
            fixture.mkdir(p);
    }
    /// Puts n small pictures into a folder of the fixture.
    void pictures(const QString& folder, int n) const {
        fixture.mkdir(folder);
        for (int i = 1; i <= n; ++i)
            fixture.write(
                QStringLiteral("%1/p%2.bmp").arg(folder).arg(i),
                testing_support::bmpBytes(QColor::fromHsv(i * 50 % 360, 200, 220), QSize(8, 6)));
    }
    void remove(const QString& folder) const {
        ASSERT_TRUE(QDir(fixture.path() + QLatin1Char('/') + folder).removeRecursively());
    }

    platform::TreeView& tree() const { return foto->TreeView1; }
    platform::Node node(int index) const { return tree().node(index); }
    platform::Node node(const QString& key) const { return tree().node(key); }
    int nodes() const { return tree().nodeCount(); }

    /// The texts of a node's children in display order.
    QStringList children(const platform::Node& n) const {
        QStringList texts;
        for (int i = 1; i <= n.children(); ++i)
            texts << n.child(i).text();
        return texts;
    }

    /// A left click on the node's row, as the user makes it; its ancestors must be open.
    void click(const platform::Node& n) const {
        platform::TreeWidget* w = tree().treeWidget();
        platform::NodeItem* item = w->item(n.index());
        ASSERT_NE(item, nullptr);
        w->scrollToItem(item);
        const QRect r = w->visualItemRect(item);
        ASSERT_TRUE(r.isValid()) << "node " << n.index() << " is not shown";
        QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    /// The number of thumbnails on the sheet.
    std::int32_t thumbnails() const {
        std::int32_t n = 0;
        while (foto->Foto1.exists(n + 1))
            ++n;
        return n;
    }

    testing_support::TempFolder fixture;
    ScriptedDialogs dialogs;
    std::unique_ptr<testing_support::DriveTableOverride> table;
    std::unique_ptr<vistolo::Foto> foto;
};

} // namespace tree_tests
