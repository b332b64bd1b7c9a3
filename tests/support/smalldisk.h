#pragma once

#include <QString>

namespace testsupport {

// A small tmpfs mounted over a folder for one test (root only; the test runs in its own
// mount namespace under scripts/test), so that a full or read-only disk is real.
class SmallDisk {
public:
    SmallDisk(const QString &path, int kib);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // False when it could not be mounted (not root): the test skips.
    bool mounted() const { return m_mounted; }
    // Takes every free block, or gives them back.
    void fill();
    void freeUp();
    // mode: "ro" or "rw".
    bool remount(const char *mode);

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace testsupport
