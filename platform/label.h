#pragma once

#include "platform/control.h"

#include <memory>

namespace platform {

/// A label: a caption in a box, optionally bordered and centred.
class Label final : public Control {
public:
    Label(const QString& name, QWidget* parent);
    static std::unique_ptr<Label> copyOf(const Label& source, const QString& name);

    const QString& caption() const { return caption_; }
    void setCaption(const QString& text);
    Flag borderSingle() const { return border_; }
    void setBorderSingle(Flag on);
    /// 0 left, 1 right, 2 centre.
    int alignment() const { return alignment_; }
    void setAlignment(int a);

private:
    class Widget;
    void refresh();

    QString caption_;
    Flag border_ = False;
    int alignment_ = 0;
};

} // namespace platform
