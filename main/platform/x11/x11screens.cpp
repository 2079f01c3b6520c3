/*
 * Describes the displays through RandR and signals when they may have changed. The constructor
 * settles whether the server can list monitors and subscribes to its change events. monitors()
 * keeps nothing between calls: it queries the server again each time and waits for the replies, so
 * a listener to changed() has to call it anew. Where the list is missing or empty, the whole X
 * screen stands in as one monitor.
 */
#include "x11screens.h"

#include "xconnection.h"

#include <xcb/randr.h>

#include <cstdlib>

X11Screens::X11Screens(XConnection& connection, QObject* parent)
    : Screens(parent), m_conn(connection)
{
    xcb_connection_t* c = m_conn.get();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return;
    xcb_randr_query_version_reply_t* version =
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
    if (version) {
        // The monitor requests came with RandR 1.5: 1.4 leaves this false, 1.5 and 2.0 set it.
        // With no version reply it stays false and monitors() uses the whole screen.
        m_hasMonitors = version->major_version > 1 ||
                        (version->major_version == 1 && version->minor_version >= 5);
    }
    std::free(version);

    // The server assigns extension event numbers at run time, so they are compared as offsets from
    // this base: with a base of 89, the two types handled below are 89 and 90.
    m_randrEvent = ext->first_event;
    xcb_randr_select_input(c, m_conn.root(),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
    xcb_flush(c);
    // CRTC, output and property changes all arrive as XCB_RANDR_NOTIFY, so one reconfiguration can
    // emit changed() several times.
    m_conn.addEventHandler([this](const xcb_generic_event_t* e) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == m_randrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
            type == m_randrEvent + XCB_RANDR_NOTIFY)
            Q_EMIT changed();
    });
}

namespace {

QString atomName(xcb_connection_t* c, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    if (!reply)
        return {};
    // The name in the reply has no terminating zero, hence the explicit length; it is copied
    // before the reply is freed.
    const QString name =
        QString::fromUtf8(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}

/// The EDID of output, as the driver published it; empty when there is none.
QByteArray outputEdid(xcb_connection_t* c, xcb_randr_output_t output, xcb_atom_t edidAtom)
{
    // 32 longs are 128 bytes, one EDID block; extension blocks carry nothing we use.
    xcb_randr_get_output_property_reply_t* reply = xcb_randr_get_output_property_reply(
        c,
        xcb_randr_get_output_property(c, output, edidAtom, XCB_ATOM_INTEGER, 0, 32, false, false),
        nullptr);
    QByteArray edid;
    // An output without the property answers with format 0, which leaves the result empty.
    if (reply && reply->format == 8) {
        edid = QByteArray(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(reply)),
                          xcb_randr_get_output_property_data_length(reply));
    }
    std::free(reply);
    return edid;
}

xcb_atom_t edidAtom(xcb_connection_t* c)
{
    static const char name[] = "EDID";
    // With only-if-exists set, an unknown name yields XCB_ATOM_NONE rather than a new atom. The
    // size minus 1 leaves out the terminating zero, giving 4.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, true, sizeof(name) - 1, name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

QList<Monitor> X11Screens::monitors() const
{
    xcb_connection_t* c = m_conn.get();
    QList<Monitor> result;
    if (m_hasMonitors) {
        // Interned only if some driver made it: a server without one has no EDIDs.
        const xcb_atom_t edid = edidAtom(c);
        // The last argument asks for active monitors only.
        xcb_randr_get_monitors_reply_t* reply =
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, m_conn.root(), 1), nullptr);
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem > 0;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                Monitor d{QRectF(m->x, m->y, m->width, m->height), double(m->width_in_millimeters)};
                d.name = atomName(c, m->name);
                // A monitor made of one output is that display; one spread over
                // several outputs (or none) has no single EDID.
                if (m->nOutput == 1 && edid != XCB_ATOM_NONE)
                    d.edid = outputEdid(c, *xcb_randr_monitor_info_outputs(m), edid);
                // The primary display comes first, as it carries the panel.
                if (m->primary)
                    result.prepend(d);
                else
                    result.append(d);
            }
            std::free(reply);
            // An empty list falls through to the whole-screen answer below, just as a failed
            // request does.
            if (!result.isEmpty())
                return result;
        }
    }
    // A display can have several X screens; the one whose root this connection uses is wanted. If
    // none matches, the result stays empty.
    const xcb_screen_t* screen = nullptr;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it)) {
        if (it.data->root == m_conn.root())
            screen = it.data;
    }
    if (screen) {
        // Starts at the root's origin and has no EDID, since it stands for no particular output.
        Monitor whole{QRectF(0, 0, screen->width_in_pixels, screen->height_in_pixels),
                      double(screen->width_in_millimeters)};
        whole.name = QStringLiteral("screen");
        result.append(whole);
    }
    return result;
}
