#pragma once

// How the program's heap treats large blocks.

namespace memorypolicy {

// Blocks of a megabyte and more (reply bodies, the network thread's download buffers, the
// reader's parse buffers) get a mapping of their own, which goes back to the system when the
// block is freed. By default glibc raises that bound to the size of the first large block
// freed, and from then on such blocks come from the heaps of the network and reading threads,
// which keep their pages for good: one large reply left tens of megabytes behind. Call once,
// first thing.
void returnLargeBlocksWhenFreed();

} // namespace memorypolicy
