/*
 * Keeps a menu's items in the order added and runs a clicked item's handler through dispatch().
 */
#include "platform/controls/menu.h"

#include "platform/controls/dispatch.h"

namespace platform {

MenuItem::MenuItem(QString name, QString caption)
    : name_(std::move(name))
    , caption_(std::move(caption)) {}

void MenuItem::click() {
    // The local copy outlives a handler that replaces onClick while running; an empty one is
    // skipped.
    if (std::function<void()> handler = onClick)
        dispatch(handler);
}

Menu::Menu(QString name, QString caption, Flag visible)
    : name_(std::move(name))
    , caption_(std::move(caption))
    , visible_(visible) {}

MenuItem& Menu::add(const QString& name, const QString& caption) {
    items_.emplace_back(name, caption);
    return items_.back();
}

} // namespace platform
