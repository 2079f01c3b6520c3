#pragma once

#include <QObject>

class QSocketNotifier;

/// Turns SIGTERM, SIGINT and SIGHUP (a desktop session ends with SIGTERM) into a
/// signal on the main thread, so that quitting that way saves like any other.
class UnixSignals : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignals(QObject* parent = nullptr);
    ~UnixSignals() override;

Q_SIGNALS:
    void terminateRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};
