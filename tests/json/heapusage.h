#pragma once

// What the process holds of the C heap, every thread's arena and the mapped blocks alike:
// memory a reader keeps after its document is gone shows here, however the heap is trimmed.

#include <malloc.h>

#include <QtGlobal>

inline qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

inline double megabytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}
