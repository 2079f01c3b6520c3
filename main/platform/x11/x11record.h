#pragma once

#include "platform/eventtimes.h"
#include "platform/pointer.h"

#include <QString>

#include <xcb/record.h>

#include <optional>

class BatchedReader;
class Clock;
class XConnection;

/// Pointer movements and button presses from the X server's RECORD extension: the
/// core events the server makes of them, recorded in the order it processes them,
/// whichever program they go to. Each carries its root position and time, so
/// nothing is asked of the server per event, and the recorded stream is read in
/// batches. A program that moves the pointer itself (WarpPointer, XIWarpPointer)
/// moves no hand: those two requests are recorded too, and the motion they cause
/// is reported as a jump. Nothing else is recorded: no key, no button release, no
/// other request, no reply, no word of clients coming and going.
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
    void setFollowed(bool followed) override;

Q_SIGNALS:
    /// A mouse button went down at position (root coordinates). Reported in its
    /// place among the movements: those before it are reported first.
    void buttonPressed(QPointF position, int button);
    /// The recording ended under the program (the context was disabled, or its
    /// connection broke): no movement comes from here any more. problem() says why.
    void stopped();

private:
    void fail(const QString& problem);
    /// The data has ended: stops reading and says so, once.
    void stop(const QString& problem);
    /// Takes every recorded movement there is and reports them as one batch.
    bool drain();
    /// Adds the events of one block of recorded data to the batch.
    void take(const xcb_record_enable_context_reply_t* reply);
    /// Notes the warps among one block of recorded requests.
    void takeRequests(const xcb_record_enable_context_reply_t* reply);
    /// Reports the batch so far.
    void report();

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
    /// XInput's major opcode, whose XIWarpPointer is recorded; 0 without XInput.
    uint8_t m_xinput = 0;
    /// Where the last recorded motion put the pointer.
    std::optional<QPointF> m_at;
    /// A warp recorded whose motion has not come yet.
    struct Warp
    {
        bool pending = false;
        /// Where it puts the pointer, when the request says so in root coordinates.
        std::optional<QPointF> to;
        /// Motions seen since, none of them at its place.
        int passed = 0;
    } m_warp;
};
