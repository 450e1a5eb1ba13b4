#pragma once

#include "platform/core/numbers.h"

#include <QString>

#include <deque>
#include <functional>

namespace platform {

/// An item of a menu; a choice raises its Click.
class MenuItem {
public:
    MenuItem(QString name, QString caption);
    const QString& name() const { return name_; }
    const QString& caption() const { return caption_; }
    void setCaption(const QString& c) { caption_ = c; }
    Flag enabled() const { return enabled_; }
    void setEnabled(Flag f) { enabled_ = f ? True : False; }
    Flag visible() const { return visible_; }
    void setVisible(Flag f) { visible_ = f ? True : False; }

    std::function<void()> onClick;
    /// Raises Click through dispatch().
    void click();

private:
    QString name_;
    QString caption_;
    Flag enabled_ = True;
    Flag visible_ = True;
};

/// A top-level menu of a form; an invisible one exists only to be shown as a popup.
class Menu {
public:
    Menu(QString name, QString caption, Flag visible);
    const QString& name() const { return name_; }
    const QString& caption() const { return caption_; }
    Flag visible() const { return visible_; }
    MenuItem& add(const QString& name, const QString& caption);
    int count() const { return static_cast<int>(items_.size()); }
    MenuItem& item(int i) { return items_.at(static_cast<std::size_t>(i)); }

private:
    QString name_;
    QString caption_;
    Flag visible_;
    std::deque<MenuItem> items_; // stable references
};

} // namespace platform
