/*
 * Checks the viewer's title text against a table: each row gives an index, a folder, a file and
 * the whole title expected, and is printed by that title when it fails.
 */
#include "viewer/viewer_title.h"

#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

struct TitleCase {
    std::int32_t index;
    const char* folder;
    const char* file;
    const char* title;
    friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.title; }
};

class ViewerTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ViewerTitle, NumberFolderAndFileWithOneBackslashBetween) {
    const TitleCase& c = GetParam();
    EXPECT_EQ(vistolo::viewerTitle(c.index, QString::fromUtf8(c.folder), QString::fromUtf8(c.file)),
              QString::fromUtf8(c.title));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewerTitle,
    ::testing::Values(TitleCase{12, "C:\\Foto", "mare.jpg",
                                "Immagine n°   12   C:\\Foto\\mare.jpg"},
                      TitleCase{12, "C:\\", "mare.jpg", "Immagine n°   12   C:\\mare.jpg"},
                      TitleCase{0, "C:\\Foto", "", "Immagine n°   0   C:\\Foto\\"},
                      TitleCase{40000, "D:\\Archivio\\2003", "a b.gif",
                                "Immagine n°   40000   D:\\Archivio\\2003\\a b.gif"}));

} // namespace
