#include "x11pointer.h"

#include "platform/clock.h"
#include "xconnection.h"

#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>

X11Pointer::X11Pointer(XConnection& connection, const Clock& clock, bool motion, QObject* parent)
    : Pointer(parent), m_conn(connection), m_clock(clock), m_motion(motion)
{
    xcb_connection_t* c = m_conn.get();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present) {
        m_problem = QStringLiteral("the X server has no XInput 2");
        return;
    }
    xcb_input_xi_query_version_reply_t* version =
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    const bool ok = version && version->major_version >= 2;
    std::free(version);
    if (!ok) {
        m_problem = QStringLiteral("the X server has no XInput 2");
        return;
    }

    m_opcode = ext->major_opcode;
    select(false);

    m_conn.addEventHandler([this](const xcb_generic_event_t* e) { onEvent(e); });
    m_conn.addReplyPoller([this] { return takeReply(); });
}

void X11Pointer::select(bool presses)
{
    // The request is read from memory starting at head, so the mask word has to follow it
    // directly. The 1 in head is the mask's length in 4-byte words.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                m_motion ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u};
    if (presses)
        selection.mask |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                          (m_buttons ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) : 0u);
    // A new selection replaces this client's earlier one for the same window and devices, so the
    // mask must name everything still wanted; a mask of 0 ends the events.
    xcb_input_xi_select_events(m_conn.get(), m_conn.root(), 1, &selection.head);
    xcb_flush(m_conn.get());
}

void X11Pointer::setMotion(bool on)
{
    if (!isValid() || on == m_motion)
        return;
    m_motion = on;
    select(m_pressWatchers > 0);
}

void X11Pointer::setButtons(bool on)
{
    if (!isValid() || on == m_buttons)
        return;
    m_buttons = on;
    select(m_pressWatchers > 0);
}

void X11Pointer::watchPresses(bool on)
{
    if (!isValid())
        return;
    const bool before = m_pressWatchers > 0;
    // Two watchers and one off leave 1, so nothing is sent to the server; an off too many stays at
    // 0 instead of swallowing the next on.
    m_pressWatchers = std::max(0, m_pressWatchers + (on ? 1 : -1));
    const bool now = m_pressWatchers > 0;
    if (now == before)
        return;
    // Filled before the presses are selected, so that the first one is already judged by the
    // current table.
    if (now)
        readModifierKeys();
    select(now);
}

void X11Pointer::readModifierKeys()
{
    // Read afresh each time the watch starts: a keyboard layout may have moved
    // the modifiers to other keys since.
    m_modifierKeys.fill(false);
    xcb_connection_t* c = m_conn.get();
    xcb_get_modifier_mapping_reply_t* map =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!map)
        return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
    const int perModifier = map->keycodes_per_modifier;
    // Every key of the eight rows (Shift, Lock, Control, Mod1 to Mod5): Caps Lock,
    // Num Lock and AltGr alone are no answer either.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code != 0)
                m_modifierKeys[code] = true;
        }
    }
    std::free(map);
}

bool X11Pointer::buttonsHeld() const
{
    xcb_connection_t* c = m_conn.get();
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, m_conn.root()), nullptr);
    if (!reply)
        return false;
    constexpr uint16_t anyButton = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                   XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    const bool held = (reply->mask & anyButton) != 0;
    std::free(reply);
    return held;
}

bool rawMotionMovesPointer(const void* event)
{
    // A wheel or a touchpad's scrolling comes as raw motion too, on axes of its
    // own: only motion on x or y (valuators 0 and 1) moves the pointer.
    const auto* raw = static_cast<const xcb_input_raw_motion_event_t*>(event);
    // The length check ensures there is a first mask word to read. Bit n stands for valuator n: a
    // mask of 1 (x only) gives 1 & 3 = 1 and counts, while 8 (valuator 3 only) gives 0 and does
    // not.
    return raw->valuators_len > 0 && (xcb_input_raw_button_press_valuator_mask(raw)[0] & 3u) != 0;
}

void X11Pointer::onEvent(const void* event)
{
    const auto* ge = static_cast<const xcb_ge_generic_event_t*>(event);
    if (ge->response_type == 0) {
        // The selection is sent without waiting for its outcome; a refusal
        // comes back as an error among the events.
        const auto* error = static_cast<const xcb_generic_error_t*>(event);
        if (m_opcode != 0 && error->major_code == m_opcode &&
            error->minor_code == XCB_INPUT_XI_SELECT_EVENTS && m_problem.isEmpty()) {
            m_problem = QStringLiteral("the X server refused XInput 2 raw events (X error %1)")
                            .arg(error->error_code);
            Q_EMIT refused();
        }
        return;
    }
    if ((ge->response_type & 0x7f) != XCB_GE_GENERIC || ge->extension != m_opcode ||
        !m_problem.isEmpty())
        return;
    if (ge->event_type == XCB_INPUT_RAW_KEY_PRESS) {
        // A modifier alone (Shift, Ctrl, Alt, Super, AltGr, a lock) begins a
        // shortcut or changes a state: it is no answer.
        const auto* raw = static_cast<const xcb_input_raw_key_press_event_t*>(event);
        if (raw->detail >= m_modifierKeys.size() || !m_modifierKeys[raw->detail])
            Q_EMIT keyPressed();
        return;
    }
    if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
        if (!m_buttons)
            return;
        const auto* raw = static_cast<const xcb_input_raw_button_press_event_t*>(event);
        const int button = int(raw->detail);
        xcb_connection_t* c = m_conn.get();
        xcb_query_pointer_reply_t* where =
            xcb_query_pointer_reply(c, xcb_query_pointer(c, m_conn.root()), nullptr);
        if (where && where->same_screen != 0)
            Q_EMIT buttonPressed(QPointF(where->root_x, where->root_y), button);
        std::free(where);
        return;
    }
    if (ge->event_type != XCB_INPUT_RAW_MOTION || !m_motion)
        return;
    if (!rawMotionMovesPointer(event))
        return;
    if (m_count == m_waiting.size())
        return;
    const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(m_conn.get(), m_conn.root());
    const auto* raw = static_cast<const xcb_input_raw_motion_event_t*>(event);
    m_waiting[(m_head + m_count) % m_waiting.size()] = {cookie.sequence, raw->time};
    ++m_count;
}

bool X11Pointer::takeReply()
{
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Nothing waiting, or the oldest answer not here yet: either way this round is over, and what
    // it collected goes out as one batch.
    if (m_count == 0 ||
        xcb_poll_for_reply(m_conn.get(), m_waiting[m_head].sequence, &reply, &error) == 0) {
        report();
        return false;
    }
    answered(reply, error);
    return true;
}

void X11Pointer::answered(void* reply, xcb_generic_error_t* error)
{
    // Read before m_head moves on. The question is dequeued even when its answer is an error,
    // otherwise later answers would be paired with the wrong times.
    const uint32_t time = m_waiting[m_head].time;
    m_head = (m_head + 1) % m_waiting.size();
    --m_count;
    if (reply) {
        const auto* p = static_cast<const xcb_query_pointer_reply_t*>(reply);
        // On another X screen of the same display the coordinates are not ours.
        if (p->same_screen != 0)
            m_batch.append({QPointF(p->root_x, p->root_y), m_serverSeconds(time)});
        std::free(reply);
    }
    std::free(error);
}

void X11Pointer::flush()
{
    if (!m_motion || !isValid())
        return;
    // The events that have come ask for their positions now; the answers still on
    // their way are waited for (a broken connection answers each with nothing).
    m_conn.pump();
    while (m_count > 0) {
        xcb_generic_error_t* error = nullptr;
        void* reply = xcb_wait_for_reply(m_conn.get(), m_waiting[m_head].sequence, &error);
        answered(reply, error);
    }
    report();
}

void X11Pointer::report()
{
    if (m_batch.isEmpty())
        return;
    m_times.toUptime(m_batch, m_clock.uptime());
    Q_EMIT moved(m_batch);
    m_batch.clear();
}
