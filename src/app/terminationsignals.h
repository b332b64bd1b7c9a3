#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a session logging out, a terminal closed, Ctrl+C) into
// a Qt signal on the GUI thread, so the program ends through its normal quit path instead
// of being killed. The handler only writes a byte to a socket pair; the rest runs from the
// event loop. One object per process.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // True when the handlers are in place.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    // signalNumber: the signal that arrived (SIGTERM, SIGINT or SIGHUP).
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};
