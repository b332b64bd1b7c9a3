#pragma once

#include <QObject>
#include <QPointer>

// Names the request being reported for the length of one handler and then puts back the id
// named before, so a request sent (and failing at once) from inside a handler names itself
// and not the outer one. A handler may delete the owner: then nothing is written back.
class ReportingScope {
public:
    ReportingScope(QObject *owner, quint64 &slot, quint64 id)
        : m_owner(owner)
        , m_slot(slot)
        , m_saved(slot)
    {
        m_slot = id;
    }
    ~ReportingScope()
    {
        if (m_owner)
            m_slot = m_saved;
    }
    ReportingScope(const ReportingScope &) = delete;
    ReportingScope &operator=(const ReportingScope &) = delete;

private:
    QPointer<QObject> m_owner;
    quint64 &m_slot;
    quint64 m_saved;
};
