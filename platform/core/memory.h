#pragma once

namespace platform {

/// Makes the C library give big blocks back to the system as soon as they are freed: a decode's
/// buffers (a progressive JPEG's coefficients, a picture's rows) are mapped on their own rather
/// than taken from a worker thread's heap, where, freed, they would stay with that thread and
/// add up over the workers. Called first at start.
void giveBigBlocksBack();
} // namespace platform
