/*
 * Starts a private X server, reads its single output through X11Screens, then rewrites that
 * output's EDID property over a second xcb connection and waits for Screens::changed. The two
 * connections share only the server, so the new bytes reach X11Screens through it. The same
 * X11Screens object is read before and after, so an answer kept from the first read would fail the
 * test.
 */
#include "edid.h"
#include "logic/tracking/displaysizes.h"
#include "platform/x11/x11screens.h"
#include "platform/x11/xconnection.h"
#include "privatexserver.h"

#include <QSignalSpy>
#include <QTest>

#include <xcb/randr.h>

#include <cstdlib>

// The displays RandR describes on a real Xvfb: the output's EDID (as a driver
// publishes it) becomes the display's identity, and a change of it is noticed.
class TestX11Screens : public QObject
{
    Q_OBJECT

    PrivateXServer server;

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.start(QStringLiteral("1280x1024"))); }

    void edidIsTheIdentity()
    {
        XConnection connection;
        QVERIFY(connection.isValid());
        X11Screens screens(connection);

        QList<Monitor> monitors = screens.monitors();
        QCOMPARE(monitors.size(), 1);
        QCOMPARE(monitors[0].name, QStringLiteral("screen"));
        QVERIFY(monitors[0].edid.isEmpty());
        // With no EDID, the identity is built from the name and the pixel size.
        QCOMPARE(displayIdentity(monitors[0]), QStringLiteral("screen-1280x1024"));

        // Publish an EDID on the output, from another client, as a driver would.
        xcb_connection_t* driver = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even on failure, so the error has to be asked for.
        QVERIFY(!xcb_connection_has_error(driver));
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(driver)).data;
        xcb_randr_get_screen_resources_current_reply_t* resources =
            xcb_randr_get_screen_resources_current_reply(
                driver, xcb_randr_get_screen_resources_current(driver, root->root), nullptr);
        QVERIFY(resources && resources->num_outputs == 1);
        // The output list points into the reply, so the id is copied out before the reply is
        // freed.
        const xcb_randr_output_t output =
            xcb_randr_get_screen_resources_current_outputs(resources)[0];
        std::free(resources);
        // Passing false creates the atom if the server doesn't have it yet; 4 is the length of the
        // name.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(driver, xcb_intern_atom(driver, false, 4, "EDID"), nullptr);
        QVERIFY(atom);
        const QByteArray blob = edid("DEL", 0xa0b4, 0, "7MT0186L0RML");
        // The spy records only what is emitted after it is made, so it comes before the change.
        QSignalSpy changed(&screens, &Screens::changed);
        xcb_randr_change_output_property(driver, output, atom->atom, XCB_ATOM_INTEGER, 8,
                                         XCB_PROP_MODE_REPLACE, uint32_t(blob.size()),
                                         blob.constData());
        std::free(atom);
        // xcb buffers requests; unflushed, the change could stay in this client and the wait would
        // time out.
        xcb_flush(driver);
        QVERIFY(changed.wait(5000));
        xcb_disconnect(driver);

        monitors = screens.monitors();
        QCOMPARE(monitors.size(), 1);
        QCOMPARE(monitors[0].edid, blob);
        // 0xa0b4 appears as upper-case hex between the maker's letters and the text serial, and
        // the pixel size is gone.
        QCOMPARE(displayIdentity(monitors[0]), QStringLiteral("DEL-A0B4-7MT0186L0RML"));
    }
};

QTEST_GUILESS_MAIN(TestX11Screens)
#include "tst_x11screens.moc"
