#include "followrules.h"

#include "linkage/linkagerules.h"
#include "stock/stockrules.h"

namespace followrules {

namespace {

// Offsets come from the server: a long one is shown cut.
constexpr int kShownOffsetLength = 24;

} // namespace

FollowReason reasonOf(ProcessUtils::ReadFailure failure)
{
    switch (failure) {
    case ProcessUtils::ReadFailure::None:
        return FollowReason::Following;
    case ProcessUtils::ReadFailure::NoOffset:
        return FollowReason::NoOffset;
    case ProcessUtils::ReadFailure::NotRunning:
        return FollowReason::NotRunning;
    case ProcessUtils::ReadFailure::Refused:
        return FollowReason::Refused;
    case ProcessUtils::ReadFailure::NoModule:
        return FollowReason::NoModule;
    case ProcessUtils::ReadFailure::Unreadable:
        return FollowReason::Unreadable;
    }
    return FollowReason::Unreadable;
}

bool isHealthy(FollowReason reason)
{
    return reason == FollowReason::Following;
}

QString statusText(const FollowState &state)
{
    const QString program = programName(state.ths);
    switch (state.reason) {
    case FollowReason::Unknown:
        return QString();
    case FollowReason::Following:
        return QStringLiteral("正在跟随%1 (PID:%2)").arg(program).arg(state.pid);
    case FollowReason::NoOffset:
        return QStringLiteral("尚未配置%1的偏移地址，请在设置中测试%1版本").arg(program);
    case FollowReason::BadOffset: {
        QString offset = state.offset.left(kShownOffsetLength);
        if (state.offset.size() > kShownOffsetLength)
            offset += QStringLiteral("...");
        return QStringLiteral("%1的偏移地址 \"%2\" 无效，请在设置中测试%1版本").arg(program, offset);
    }
    case FollowReason::NotRunning:
        return QStringLiteral("未找到运行中的%1，请先启动%1").arg(program);
    case FollowReason::Refused:
        return QStringLiteral("无法访问%1进程 (PID:%2)：它属于其他用户或拒绝读取").arg(program).arg(state.pid);
    case FollowReason::NoModule:
        return QStringLiteral("%1进程 (PID:%2) 中没有读取代码所需的模块，请在设置中测试%1版本")
            .arg(program)
            .arg(state.pid);
    case FollowReason::Unreadable:
        return QStringLiteral("无法在配置的偏移地址读取%1的股票代码 (PID:%2)，请在设置中测试%1版本")
            .arg(program)
            .arg(state.pid);
    }
    return QString();
}

QString notQueriedText(bool ths, const QString &code)
{
    return QStringLiteral("%1显示的 %2 不是可查询的股票").arg(programName(ths), code);
}

QString indicatorStyle(bool healthy)
{
    return healthy ? stockrules::autoRefreshIndicatorStyle(true)
                   : QStringLiteral("QLabel {    background-color: #FF9800;    border-radius: 6px;    border: 1px solid "
                                    "#E65100;}");
}

} // namespace followrules
