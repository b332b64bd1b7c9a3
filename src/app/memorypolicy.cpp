#include "memorypolicy.h"

#include <cstdlib> // names the C library, so __GLIBC__ below is known

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace memorypolicy {

void returnLargeBlocksWhenFreed()
{
#if defined(__GLIBC__)
    // A bound set by hand stays where it is set.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

} // namespace memorypolicy
