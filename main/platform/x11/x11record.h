#pragma once

#include "platform/eventtimes.h"
#include "platform/pointer.h"

#include <QString>

#include <xcb/record.h>

class BatchedReader;
class Clock;
class XConnection;

/// Pointer movements from the X server's RECORD extension: the core motion events
/// the server makes of every pointer movement, recorded as it processes them,
/// whichever program they go to. Each carries its root position and time, so
/// nothing is asked of the server per event, and the recorded stream is read in
/// batches of about a frame. The context records core MotionNotify and nothing
/// else: no key, no button, no request or reply of any program, ours included.
class X11Record final : public Pointer
{
    Q_OBJECT
public:
    /// Creates the recording context through control and starts reading it on a
    /// connection of its own (the server answers an enabled context on the
    /// connection that enabled it, and nothing else is read there). Check
    /// isValid(); problem() says why not.
    X11Record(XConnection& control, const Clock& clock, QObject* parent = nullptr);
    ~X11Record() override;

    /// Recording: the server has RECORD and granted the context.
    bool isValid() const { return m_reader != nullptr; }
    /// Why movements cannot be recorded, for the log; "" while recording.
    QString problem() const { return m_problem; }
    /// The recording context, as the server knows it.
    xcb_record_context_t context() const { return m_context; }

    void flush() override;

Q_SIGNALS:
    /// The recording ended under the program (the context was disabled, or its
    /// connection broke): no movement comes from here any more. problem() says why.
    void stopped();

private:
    void fail(const QString& problem);
    /// The data has ended: stops reading and says so, once.
    void stop(const QString& problem);
    /// Takes every recorded movement there is and reports them as one batch.
    bool drain();
    /// Adds the motion events of one block of recorded data to the batch.
    void take(const xcb_record_enable_context_reply_t* reply);

    XConnection& m_control;
    const Clock& m_clock;
    xcb_connection_t* m_data = nullptr;
    xcb_record_context_t m_context = 0;
    unsigned int m_sequence = 0;
    BatchedReader* m_reader = nullptr;
    QString m_problem;
    ServerSeconds m_serverSeconds;
    EventTimes m_times;
    QList<PointerMotion> m_batch;
};
