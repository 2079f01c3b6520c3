#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>

/// Reads a stream of input events in batches, so that a pointer moving at a
/// thousand events a second wakes the program a few times a second, or once a
/// display frame while something on screen follows it, rather than once an event.
/// Input after a rest is read at once; while more keeps coming it gathers for an
/// interval between reads; at rest nothing is scheduled and only new input wakes
/// the program.
class BatchedReader : public QObject
{
    Q_OBJECT
public:
    /// About one frame of a 60 Hz display.
    static constexpr int frameMs = 16;
    /// A fifth of a second: the longest a movement waits to be read when nothing
    /// on screen follows the pointer.
    static constexpr int batchMs = 200;
    /// How long a batch may gather so that a device's kernel queue never fills
    /// (and drops movements) before it is read: 16 reports at the rate seen, at
    /// most longest, at least 1 ms. The kernel keeps at least 64 events a device,
    /// and a mouse's report is 3 or 4 of them. A rate of 0 (not known yet) is taken
    /// as a thousand reports a second.
    static int intervalForRate(double reportsPerSecond, int longest);

    /// drain reads everything there is to read now and says whether it found
    /// anything. It is called when fd becomes readable, and once a frame after
    /// the start, so that input the owner buffered before handing over the fd is
    /// not left waiting for more.
    BatchedReader(int fd, std::function<bool()> drain, QObject* parent = nullptr);

    /// Nothing is scheduled: only new input on the descriptor wakes the reader.
    bool resting() const { return m_notifier.isEnabled() && !m_frame.isActive(); }
    /// Milliseconds between reads while input keeps coming; frameMs at first. A
    /// batch that is gathering is read this long from now.
    void setInterval(int ms);
    int interval() const { return m_frame.interval(); }
    /// Stops reading for good (the stream ended or broke).
    void stop();

private:
    void onReadable();
    void onFrame();

    std::function<bool()> m_drain;
    QSocketNotifier m_notifier;
    QTimer m_frame;
    bool m_stopped = false;
};
