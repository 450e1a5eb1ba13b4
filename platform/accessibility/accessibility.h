#pragma once

namespace platform::accessibility {

/// Makes Qt describe windowless layers, forms and picture boxes through this layer's interfaces
/// (the windowless controls as children of their layer, forms as windows with their captions and
/// outer places) and makes this layer hear the controls' announcements. Called once at start,
/// before the first form; later calls do nothing. Everything here costs next to nothing while no
/// assistive technology is listening.
void install();

} // namespace platform::accessibility
