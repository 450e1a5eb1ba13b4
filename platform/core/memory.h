#pragma once

namespace platform {

/// Has the C library give a big block back to the system as soon as it is freed, rather than keep
/// it in the free lists of the thread that freed it. A progressive JPEG's decode holds the whole
/// picture's coefficients (some 150 MB for 50 megapixels) in blocks that, kept, would stay with
/// every decoding thread that ever held them; thumbnails and controls, made of small blocks, are
/// not concerned. Called once at start, before the decodes begin.
void returnBigBlocksWhenFreed();

} // namespace platform
