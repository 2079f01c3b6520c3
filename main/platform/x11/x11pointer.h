#pragma once

#include "platform/eventtimes.h"
#include "platform/pointer.h"

#include <QString>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>

class Clock;
class XConnection;

/// Pointer movements from XInput2 raw motion on the root window: every motion of
/// every pointing device, whichever window is under it or has grabbed it. Raw
/// events carry no position, so each one asks the server where the pointer is
/// now; the questions are sent without waiting and the answers are taken as they
/// arrive, in order. Each answer must be asked for as its event comes, or it
/// would hold a later position: so this path reads every event as it arrives,
/// and reports the answers each read collected. Where the server records core
/// motion, X11Record does better; this is what works everywhere.
class X11Pointer final : public Pointer
{
    Q_OBJECT
public:
    /// motion: report movements; off, only presses are watched (another source
    /// counts the movements, and a metre must never be counted twice).
    X11Pointer(XConnection& connection, const Clock& clock, bool motion = true,
               QObject* parent = nullptr);

    /// Starts or stops reporting movements (another source that counted them has
    /// stopped, or taken over).
    void setMotion(bool on);
    /// Starts or stops reporting button presses while presses are watched: off
    /// while the recording reports them, in their place among its movements.
    void setButtons(bool on);
    /// Whether raw motion can be selected: the server has XInput 2.0 or later,
    /// and has not refused the selection.
    bool isValid() const { return m_opcode != 0 && m_problem.isEmpty(); }
    /// Why not: the server has no XInput 2, or refused the selection.
    QString problem() const { return m_problem; }

    /// Reads what has arrived, and waits for the positions still asked for.
    void flush() override;

    /// Whether a mouse button is held down now (asks the server).
    bool buttonsHeld() const;
    /// Starts or stops reporting every button and key press on the desktop, for
    /// whoever asks; reports go on while anybody still wants them (calls are
    /// counted, each on matched by an off). Off costs nothing: the server sends us
    /// no such event.
    void watchPresses(bool on);

Q_SIGNALS:
    /// A key went down that is not a modifier alone.
    void keyPressed();
    /// A mouse button went down; position is where the pointer was when the
    /// press was read (root coordinates), since raw events carry none.
    void buttonPressed(QPointF position, int button);
    /// The server answered the selection with an error (after the start, when
    /// isValid() was still true): neither movements nor presses come from here
    /// any more. problem() says why.
    void refused();

private:
    void onEvent(const void* event);
    void select(bool presses);
    bool takeReply();
    /// Takes the answer to the oldest question (null if there is none).
    void answered(void* reply, xcb_generic_error_t* error);
    /// Reports the positions collected so far.
    void report();

    void readModifierKeys();

    XConnection& m_conn;
    const Clock& m_clock;
    /// Keycodes of the server's modifier keys, whose press alone is no press.
    std::array<bool, 256> m_modifierKeys{};
    uint8_t m_opcode = 0;
    QString m_problem;
    bool m_motion = true;
    bool m_buttons = true;
    /// How many want presses reported.
    int m_pressWatchers = 0;
    /// The position questions still unanswered, oldest first: the request's
    /// sequence number and the server time of the movement that asked it. When it
    /// is full the server is far behind; the next answer after that already holds
    /// the newer position, so nothing is lost but a corner.
    struct Question
    {
        unsigned int sequence = 0;
        uint32_t time = 0;
    };
    std::array<Question, 256> m_waiting{};
    size_t m_head = 0;
    size_t m_count = 0;
    ServerSeconds m_serverSeconds;
    EventTimes m_times;
    /// Answers taken and not yet reported; their times still the server's.
    QList<PointerMotion> m_batch;
};

/// Whether an XInput2 raw motion event (as xcb delivers it) moves the pointer:
/// motion on the x or y axis. Scrolling comes as raw motion on other axes.
bool rawMotionMovesPointer(const void* event);
