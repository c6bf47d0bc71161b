#pragma once

#include <QObject>

class QSocketNotifier;

namespace velkor {

// Turns SIGTERM, SIGHUP and SIGINT into a Qt signal delivered from the event
// loop (never from inside the signal handler), so the main window can close
// through its normal closing path and save its position. Once the object is
// gone the program is ending, and the three signals, where their action was
// the default one, are ignored until it has ended.
class ShutdownSignals : public QObject
{
    Q_OBJECT
public:
    explicit ShutdownSignals(QObject *parent = nullptr);
    ~ShutdownSignals() override;

signals:
    void shutdownRequested(int signalNumber);

private:
    void readSignal();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace velkor
