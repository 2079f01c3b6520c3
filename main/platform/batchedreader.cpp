#include "batchedreader.h"

#include <algorithm>

BatchedReader::BatchedReader(int fd, std::function<bool()> drain, QObject* parent)
    : QObject(parent), m_drain(std::move(drain)), m_notifier(fd, QSocketNotifier::Read)
{
    // Repeating while input comes, so a moving pointer costs one timer, not one
    // started anew each frame.
    m_frame.setInterval(frameMs);
    connect(&m_notifier, &QSocketNotifier::activated, this, &BatchedReader::onReadable);
    connect(&m_frame, &QTimer::timeout, this, &BatchedReader::onFrame);
    m_notifier.setEnabled(false);
    m_frame.start();
}

void BatchedReader::onReadable()
{
    // Read now, then let the next batch gather for a frame; the descriptor stays
    // unwatched meanwhile, or every event would wake the loop again.
    m_notifier.setEnabled(false);
    m_drain();
    if (!m_stopped)
        m_frame.start();
}

void BatchedReader::onFrame()
{
    if (m_drain() || m_stopped)
        return;
    // A frame without input: the pointer rests. The descriptor is level
    // triggered, so input that came after the read above still wakes us.
    m_frame.stop();
    m_notifier.setEnabled(true);
}

int BatchedReader::intervalForRate(double reportsPerSecond, int longest)
{
    constexpr double reports = 16;
    const double rate = reportsPerSecond > 0 ? reportsPerSecond : 1000;
    return std::clamp(int(reports * 1000 / rate), 1, std::max(1, longest));
}

void BatchedReader::setInterval(int ms)
{
    // A running batch is read ms from now.
    if (ms != m_frame.interval())
        m_frame.setInterval(ms);
}

void BatchedReader::stop()
{
    m_stopped = true;
    m_frame.stop();
    m_notifier.setEnabled(false);
}
