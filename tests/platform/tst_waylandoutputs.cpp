#include "platform/gui/waylandoutputs.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>
#include <wayland-server.h>

namespace {

/// An output as a compositor offers it: what it says of it, in the highest
/// wl_output version it speaks.
struct Offered
{
    WaylandOutput output;
    int version = 4;
};

using Offers = std::vector<Offered>;
using Outputs = QList<WaylandOutput>;

/// A Wayland server of the test's own that offers nothing but the outputs it is
/// given, each described the moment a client binds it, as compositors do. It runs
/// in a thread of its own while the reader waits on it in the test's. Its socket
/// is "outputs" in runtimeDir.
class OutputServer
{
public:
    OutputServer(Offers offers, const QString& runtimeDir) : m_offers(std::move(offers))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
        m_display = wl_display_create();
        if (!m_display || wl_display_add_socket(m_display, "outputs") != 0)
            return;
        for (Offered& offer : m_offers)
            wl_global_create(m_display, &wl_output_interface, offer.version, &offer, bind);
        m_thread = std::thread(wl_display_run, m_display);
    }

    ~OutputServer()
    {
        if (m_thread.joinable()) {
            wl_display_terminate(m_display);
            m_thread.join();
        }
        if (m_display)
            wl_display_destroy(m_display);
    }

    bool isRunning() const { return m_thread.joinable(); }

private:
    static void bind(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        const WaylandOutput& o = static_cast<const Offered*>(data)->output;
        wl_resource* output = wl_resource_create(client, &wl_output_interface, int(version), id);
        if (!output) {
            wl_client_post_no_memory(client);
            return;
        }
        // No requests: the reader only listens, and a request it sent would end
        // this server.
        wl_resource_set_implementation(output, nullptr, nullptr, nullptr);
        wl_output_send_geometry(output, o.position.x(), o.position.y(), o.physicalMm.width(),
                                o.physicalMm.height(), WL_OUTPUT_SUBPIXEL_UNKNOWN,
                                o.make.toUtf8().constData(), o.model.toUtf8().constData(),
                                o.transform);
        wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, o.mode.width(), o.mode.height(), 60000);
        // Another mode the panel has, sent after the current one.
        wl_output_send_mode(output, WL_OUTPUT_MODE_PREFERRED, 640, 480, 60000);
        if (version >= WL_OUTPUT_SCALE_SINCE_VERSION)
            wl_output_send_scale(output, 1);
        if (version >= WL_OUTPUT_NAME_SINCE_VERSION) {
            wl_output_send_name(output, o.name.toUtf8().constData());
            wl_output_send_description(output, "an output of the test's");
        }
        if (version >= WL_OUTPUT_DONE_SINCE_VERSION)
            wl_output_send_done(output);
    }

    Offers m_offers;
    wl_display* m_display = nullptr;
    std::thread m_thread;
};

WaylandOutput output(const QString& name, const QString& make, const QString& model,
                     QPoint position, QSize mode, QSize physicalMm, int transform = 0)
{
    WaylandOutput o;
    o.name = name;
    o.make = make;
    o.model = model;
    o.position = position;
    o.mode = mode;
    o.physicalMm = physicalMm;
    o.transform = transform;
    return o;
}

} // namespace

namespace QTest {

template<> char* toString(const WaylandOutput& o)
{
    return qstrdup(QStringLiteral("\"%1\" \"%2\" \"%3\" at %4,%5 mode %6x%7 %8x%9 mm turned %10")
                       .arg(o.name, o.make, o.model)
                       .arg(o.position.x())
                       .arg(o.position.y())
                       .arg(o.mode.width())
                       .arg(o.mode.height())
                       .arg(o.physicalMm.width())
                       .arg(o.physicalMm.height())
                       .arg(o.transform)
                       .toUtf8()
                       .constData());
}

} // namespace QTest

// The outputs as the compositor sent them, over a connection of the reader's own
// to the compositor WAYLAND_DISPLAY names (by its whole path, as a session's may).
class TestWaylandOutputs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhatTheCompositorSent_data()
    {
        QTest::addColumn<Offers>("offers");
        QTest::addColumn<Outputs>("expected");

        const WaylandOutput headless =
            output(QStringLiteral("HEADLESS-1"), QStringLiteral("headless"),
                   QStringLiteral("headless"), {0, 0}, {1600, 900}, {0, 0});
        QTest::newRow("an output of no size") << Offers{{headless, 4}} << Outputs{headless};

        const WaylandOutput dell =
            output(QStringLiteral("DP-1"), QStringLiteral("Dell Inc."), QStringLiteral("U2720Q"),
                   {0, 0}, {3840, 2160}, {597, 336});
        WaylandOutput nameless = dell;
        nameless.name.clear();
        QTest::newRow("no name before version 4") << Offers{{dell, 3}} << Outputs{nameless};
        QTest::newRow("version 1: no scale, no done") << Offers{{dell, 1}} << Outputs{nameless};

        // A panel turned upright at the right of the first, in the compositor's order.
        const WaylandOutput upright = output(
            QStringLiteral("HDMI-A-1"), QStringLiteral("Lenovo Group Limited"),
            QStringLiteral("L24q-30"), {3840, 0}, {2560, 1440}, {527, 296}, WL_OUTPUT_TRANSFORM_90);
        QTest::newRow("two outputs, one turned")
            << Offers{{upright, 4}, {dell, 4}} << Outputs{upright, dell};

        // Whatever a compositor calls its outputs is text, passed on as it came.
        const WaylandOutput odd =
            output(QStringLiteral("../card0-DP-1 %s%n"), QStringLiteral("Écran ☺"), QString(),
                   {-1920, -200}, {1920, 1080}, {-1, 0});
        QTest::newRow("names are text") << Offers{{odd, 4}} << Outputs{odd};

        QTest::newRow("no outputs") << Offers{} << Outputs{};
    }

    void readsWhatTheCompositorSent()
    {
        QFETCH(Offers, offers);
        QFETCH(Outputs, expected);
        QTemporaryDir runtime;
        OutputServer server(offers, runtime.path());
        QVERIFY(server.isRunning());
        qputenv("WAYLAND_DISPLAY", QFile::encodeName(runtime.filePath(QStringLiteral("outputs"))));
        const std::optional<Outputs> outputs = readWaylandOutputs();
        QVERIFY(outputs);
        QCOMPARE(*outputs, expected);
    }

    void noCompositor()
    {
        QTemporaryDir runtime;
        qputenv("WAYLAND_DISPLAY", QFile::encodeName(runtime.filePath(QStringLiteral("gone"))));
        QVERIFY(!readWaylandOutputs());
    }

    /// A real compositor: Weston's headless output says a millimetre a pixel.
    void weston()
    {
        QTemporaryDir runtime;
        QProcess weston;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        weston.setProcessEnvironment(env);
        weston.setProcessChannelMode(QProcess::MergedChannels);
        weston.start(QStringLiteral("weston"),
                     {QStringLiteral("--backend=headless-backend.so"),
                      QStringLiteral("--use-pixman"), QStringLiteral("--no-config"),
                      QStringLiteral("--socket=roamwise"), QStringLiteral("--width=1280"),
                      QStringLiteral("--height=800"), QStringLiteral("--idle-time=0")});
        QVERIFY2(weston.waitForStarted(), "weston (Debian: weston) is needed");
        const QString socket = runtime.filePath(QStringLiteral("roamwise"));
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(socket), weston.readAll().constData(), 20000);
        qputenv("WAYLAND_DISPLAY", QFile::encodeName(socket));

        std::optional<Outputs> outputs;
        QTRY_VERIFY_WITH_TIMEOUT((outputs = readWaylandOutputs()) && !outputs->isEmpty(), 20000);
        QCOMPARE(outputs->size(), 1);
        WaylandOutput read = outputs->first();
        // Weston names its outputs from wl_output version 4 on, which Debian 12's
        // does not speak.
        QVERIFY2(read.name.isEmpty() || read.name == QStringLiteral("headless"),
                 qPrintable(read.name));
        read.name.clear();
        QCOMPARE(read, output({}, QStringLiteral("weston"), QStringLiteral("headless"), {0, 0},
                              {1280, 800}, {1280, 800}));

        weston.terminate();
        QVERIFY(weston.waitForFinished());
    }
};

QTEST_GUILESS_MAIN(TestWaylandOutputs)

#include "tst_waylandoutputs.moc"
