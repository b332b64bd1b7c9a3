#pragma once

// Rules of what the stock page says about the trading program it follows: which instance it
// reads, or why no code comes from it. Pure functions, no state.

#include "linkage/processutils.h"

#include <QString>

namespace followrules {

// What a poll tick found out about the followed program.
enum class FollowReason {
    Unknown,    // no tick yet since auto refresh started
    Following,  // the code was read from the instance pid
    NoOffset,   // no offset configured for the program
    BadOffset,  // the configured offset is no hexadecimal number
    NotRunning, // no such program running
    Refused,    // the instance pid may not be opened or read
    NoModule,   // the instance pid lacks the module the offset is counted from
    Unreadable, // no valid code at the configured offset in the instance pid
};

struct FollowState {
    FollowReason reason = FollowReason::Unknown;
    bool ths = false;
    quint32 pid = 0;
    QString offset; // the offending offset text of BadOffset

    bool operator==(const FollowState &o) const
    {
        return reason == o.reason && ths == o.ths && pid == o.pid && offset == o.offset;
    }
    bool operator!=(const FollowState &o) const { return !(*this == o); }
};

// The reason of a read that gave no code.
FollowReason reasonOf(ProcessUtils::ReadFailure failure);

// Only a program that is being read looks healthy.
bool isHealthy(FollowReason reason);

// The status line of a state; empty for Unknown.
QString statusText(const FollowState &state);

// The status line when the program shows a code that is not queried at the stock service.
QString notQueriedText(bool ths, const QString &code);

// The auto-refresh indicator while the poll runs: green while the program is read, amber when not.
QString indicatorStyle(bool healthy);

} // namespace followrules
