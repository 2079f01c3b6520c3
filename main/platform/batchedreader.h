#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>

/// Reads a stream of input events in batches, so that a pointer moving at a
/// thousand events a second wakes the program about once a display frame rather
/// than once an event. Input after a rest is read at once; while more keeps
/// coming it gathers for a frame between reads; at rest nothing is scheduled
/// and only new input wakes the program.
class BatchedReader : public QObject
{
    Q_OBJECT
public:
    /// About one frame of a 60 Hz display.
    static constexpr int frameMs = 16;

    /// drain reads everything there is to read now and says whether it found
    /// anything. It is called when fd becomes readable, and once a frame after
    /// the start, so that input the owner buffered before handing over the fd is
    /// not left waiting for more.
    BatchedReader(int fd, std::function<bool()> drain, QObject* parent = nullptr);

    /// Nothing is scheduled: only new input on the descriptor wakes the reader.
    bool resting() const { return m_notifier.isEnabled() && !m_frame.isActive(); }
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
