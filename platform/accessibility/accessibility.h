#pragma once

#include <QAccessible>

namespace platform::accessibility {

/// Makes Qt describe windowless layers, forms and picture boxes through this layer's interfaces
/// (the windowless controls as children of their layer, forms as windows with their captions and
/// outer places) and makes this layer hear the controls' announcements. Called once at start,
/// before the first form; later calls do nothing. Everything here costs next to nothing while no
/// assistive technology is listening.
void install();

/// Where what is told to assistive technology goes instead of Qt's bridge to the accessibility
/// bus (nullptr: the bridge again): tests record it there.
void setAnnouncementSink(QAccessible::UpdateHandler handler);

} // namespace platform::accessibility
