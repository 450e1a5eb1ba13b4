#include "app/foto.h"

#include "app/title.h"
#include "app/window_geometry.h"
#include "platform/controls/runtime.h"
#include "platform/core/error.h"
#include "platform/files/kernel.h"
#include "platform/pictures/picture.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPalette>

namespace vistolo {

namespace {

Foto* current = nullptr;

QString dataFile(const char* name) {
    return QFile::decodeName(platform::dataDirectory() + '/' + name);
}

std::unique_ptr<platform::Image> thumbnailTemplate(platform::Container& sheet) {
    auto t = std::make_unique<platform::Image>(QStringLiteral("Foto1"), sheet);
    t->move(0, 0, 1400, 1400);
    t->setStretch(platform::True);
    t->setBorderSingle(platform::True);
    // A screen reader can click a thumbnail as Return and the Menu key do. The template itself
    // never shows: a reader is not shown it.
    t->setOffersClicks(true);
    t->setShownToReaders(false);
    return t;
}

std::unique_ptr<platform::Label> captionTemplate(platform::Container& sheet) {
    auto t = std::make_unique<platform::Label>(QStringLiteral("Label1"), sheet);
    t->move(0, 1470, 1395, 255);
    t->setBorderSingle(platform::True);
    t->setAlignment(2);
    t->setFont(designFont());
    t->setShownToReaders(false);
    return t;
}

} // namespace

QFont designFont() {
    // The toolkit's design font; on Linux the font system puts its nearest sans in its place.
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8.25);
    f.setWeight(QFont::Normal);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

Foto& FOTO() {
    if (!current)
        throw platform::Error(platform::err::ObjectNotSet);
    return *current;
}

Foto::Foto()
    : Form(QStringLiteral("FOTO"))
    , Barra_Fissa_Vert(QStringLiteral("Barra_Fissa_Vert"), widget(), platform::Border::None)
    , Barra_Mobile_Vert(QStringLiteral("Barra_Mobile_Vert"), widget(), platform::Border::None)
    , Frame1(QStringLiteral("Frame1"), widget())
    , Picture1(QStringLiteral("Picture1"), Frame1.clientWidget(), platform::Border::None)
    , Foto1(thumbnailTemplate(Picture1))
    , Label1(captionTemplate(Picture1))
    , VScroll1(QStringLiteral("VScroll1"), widget())
    , File1(QStringLiteral("File1"), widget())
    , Pic(QStringLiteral("Pic"), widget(), platform::Border::None)
    , PicSmall(QStringLiteral("PicSmall"), widget(), platform::Border::None)
    , TreeView1(QStringLiteral("TreeView1"), widget())
    , Generale(QStringLiteral("Generale"), QStringLiteral("Generale"), platform::False)
    , Ripetizione(Generale.add(QStringLiteral("Ripetizione"), QStringLiteral("Ripetizione")))
    , Tempodiripetizione(Generale.add(QStringLiteral("Tempodiripetizione"),
                                      QStringLiteral("Tempo di ripetizione"))) {
    current = this;
    using platform::False;
    using platform::True;

    setCaption(mainTitle());
    setKeyPreview(True);
    // The program's icon in the desktop's theme, sharp at every size; the camera of the data
    // folder where the program is not installed.
    setIcon(QIcon::fromTheme(QStringLiteral("vistolo"), QIcon(dataFile("camera.ico"))));
    widget()->setFont(designFont());
    setClientSize(11175, 8475);

    const QColor buttonFace = QApplication::palette().color(QPalette::Window);

    Barra_Fissa_Vert.move(9240, 1860, 225, 4050);
    Barra_Fissa_Vert.setBackColor(QColor(0, 0, 0));
    Barra_Fissa_Vert.setVisible(False);

    Barra_Mobile_Vert.move(3480, 1350, 75, 4665);
    Barra_Mobile_Vert.setBackColor(QColor(0xC0, 0xC0, 0xC0));
    Barra_Mobile_Vert.setVisible(True);

    Frame1.move(3900, 270, 5235, 5715);
    Frame1.setBackColor(buttonFace);
    Frame1.setVisible(True);

    Picture1.move(120, 360, 1905, 2295);
    Picture1.setBackColor(buttonFace);
    Picture1.setVisible(True);

    VScroll1.move(9210, 330, 240, 1485);
    VScroll1.setMax(0);
    VScroll1.setVisible(False);

    File1.move(5940, 6540, 1605, 285);
    File1.setPattern(PicturePattern);
    File1.setVisible(False);

    Pic.move(5160, 6360, 555, 555);
    Pic.setBackColor(Qt::white);
    Pic.setAutoRedraw(True);
    Pic.setAutoSize(True);
    Pic.setVisible(False);

    PicSmall.move(4770, 6510, 240, 240);
    PicSmall.setBackColor(Qt::white);
    PicSmall.setAutoRedraw(True);
    PicSmall.setVisible(False);

    // The closed and open folder, images 1 and 2 of the tree.
    ImageList1.add(platform::pictureFromImage(QImage(dataFile("folder-closed.png"))));
    ImageList1.add(platform::pictureFromImage(QImage(dataFile("folder-open.png"))));

    TreeView1.move(30, 180, 3285, 5865);
    TreeView1.setFont(QStringLiteral("MS Sans Serif"), 8.25f);
    TreeView1.setVisible(True);

    // Tab and Shift+Tab go between the tree and the sheet's viewport alone: the sheet inside the
    // viewport and the bar take the keyboard only from a click or from code.
    for (platform::Control* c :
         std::initializer_list<platform::Control*>{&Picture1, &VScroll1, &Pic, &PicSmall})
        c->setTabStop(platform::False);
    // A drag of the splitter leaves the keyboard where it was, in the tree or on its thumbnail.
    Barra_Mobile_Vert.refuseFocus();
    Barra_Fissa_Vert.refuseFocus();
    // The keys of the sheet are the viewport's: a click on the sheet gives the keyboard to the
    // viewport, so that Tab and Shift+Tab leave the sheet from there.
    Picture1.setFocusProxy(&Frame1);

    // What a screen reader calls the window's parts: the tree by what it holds, the viewport and
    // the sheet in it, the bar by the sheet it scrolls, the splitter and its ghost while it is
    // dragged.
    const QString sheet = QStringLiteral("Foglio delle miniature");
    TreeView1.widget()->setAccessibleName(QStringLiteral("Cartelle"));
    Frame1.widget()->setAccessibleName(QStringLiteral("Miniature"));
    Picture1.widget()->setAccessibleName(sheet);
    VScroll1.widget()->setAccessibleName(sheet);
    Barra_Mobile_Vert.widget()->setAccessibleName(QStringLiteral("Divisore"));
    Barra_Fissa_Vert.widget()->setAccessibleName(QStringLiteral("Divisore"));

    // Stacking: the first control of the list lies over the later ones.
    for (platform::Control* c :
         std::initializer_list<platform::Control*>{&TreeView1, &PicSmall, &Pic, &File1, &VScroll1,
                                                   &Frame1, &Barra_Mobile_Vert, &Barra_Fissa_Vert})
        c->widget()->raise();

    Foto1.onMouseMove = [this](std::int32_t i, const platform::MouseArgs& a) {
        Foto1_MouseMove(i, a);
    };
    Label1.onMouseMove = [this](std::int32_t i, const platform::MouseArgs& a) {
        Label1_MouseMove(i, a);
    };
    TreeView1.onMouseMove = [this](const platform::MouseArgs& a) { TreeView1_MouseMove(a); };

    centreOnScreen();
}

Foto::~Foto() {
    if (current == this)
        current = nullptr;
}

float Foto::viewportWidth(bool withScrollBar) const {
    return window_geometry::viewportWidth(width(), TreeView1.width(),
                                          withScrollBar ? VScroll1.width() : 0.0f);
}

void Foto::Form_KeyUp(int keyCode, int shift) {
    (void)shift;
    if (keyCode == platform::key::Escape)
        platform::endProgram(0);
}

void Foto::Foto1_MouseMove(std::int32_t, const platform::MouseArgs&) {
    platform::setMousePointer(platform::pointer::Default);
}

void Foto::Label1_MouseMove(std::int32_t, const platform::MouseArgs&) {
    platform::setMousePointer(platform::pointer::Default);
}

void Foto::TreeView1_MouseMove(const platform::MouseArgs&) {
    platform::setMousePointer(platform::pointer::Default);
}

} // namespace vistolo
