#include "platform/controls/screenprofile.h"

#include "platform/pictures/colour.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// The most a profile's property may hold: a display's profile is a few kilobytes, a table one a
// few hundred.
constexpr std::uint32_t MaxProfileBytes = 16u << 20;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

QByteArray rootProperty(xcb_connection_t* c, xcb_window_t root, const QByteArray& name) {
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, std::uint16_t(name.size()), name.constData()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {}; // no one has ever named it: no profile
    // Its length first, then all of it, as bytes of any type.
    const Reply<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!head || head->format != 8 || head->bytes_after == 0 || head->bytes_after > MaxProfileBytes)
        return {};
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY,
                                                0, (head->bytes_after + 3) / 4),
                               nullptr));
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

} // namespace

QByteArray announcedScreenProfile(const QWidget* window) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return {};
    xcb_connection_t* c = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return {};
    // The screens in the order Qt lists them, the primary first, as the desktop numbers them.
    const QScreen* shown = window && window->screen() ? window->screen() : qGuiApp->primaryScreen();
    const qsizetype index = QGuiApplication::screens().indexOf(const_cast<QScreen*>(shown));
    const QByteArray name =
        index > 0 ? "_ICC_PROFILE_" + QByteArray::number(index) : QByteArray("_ICC_PROFILE");
    return rootProperty(c, screen->root, name);
}

void useScreenProfileOf(const QWidget* window) {
    colour::setScreenProfile(announcedScreenProfile(window));
}

} // namespace platform
