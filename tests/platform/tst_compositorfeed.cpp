#include "fakes.h"
#include "platform/linux/compositorfeed.h"
#include "privatebus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QTest>

// The compositor's feed comes over a bus any program can call: a batch is taken
// whole or not at all, and only from the compositor's own connection.
class TestCompositorFeed : public QObject
{
    Q_OBJECT

    QProcess m_daemon;
    QString m_address;

    /// Motions(batch) sent to the feed from connection; the finished reply.
    QDBusMessage send(QDBusConnection connection, const QString& batch)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QDBusConnection::sessionBus().baseService(), CompositorFeed::path,
            CompositorFeed::interface, QStringLiteral("Motions"));
        call << batch;
        QDBusPendingCall pending = connection.asyncCall(call);
        // The feed answers from this thread's event loop.
        [&pending] { QTRY_VERIFY(pending.isFinished()); }();
        return pending.reply();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_address = startPrivateSessionBus(m_daemon);
        QVERIFY2(!m_address.isEmpty(), "no dbus-daemon");
    }
    void cleanupTestCase()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    // What a batch may hold: positions as the compositor has them (whole or
    // fractional pixels, negative left of the primary display) with stamps in
    // milliseconds; anything else refuses the whole batch, since taking a part
    // would join positions that never followed each other.
    void decode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QPointF>>("positions"); // empty: refused
        QTest::addColumn<QList<double>>("stamps");

        QTest::newRow("one") << "10,20,1500" << QList<QPointF>{{10, 20}} << QList<double>{1.5};
        QTest::newRow("several, in order") << "0,0,1000;3.5,-4.25,1016;-1920,1079,1032"
                                           << QList<QPointF>{{0, 0}, {3.5, -4.25}, {-1920, 1079}}
                                           << QList<double>{1.0, 1.016, 1.032};
        QTest::newRow("the script's Date.now()")
            << "499,349,1798986309186" << QList<QPointF>{{499, 349}}
            << QList<double>{1798986309.186};
        const QList<QPointF> refused;
        const QList<double> none;
        QTest::newRow("empty") << "" << refused << none;
        QTest::newRow("two numbers") << "10,20" << refused << none;
        QTest::newRow("four numbers") << "10,20,30,40" << refused << none;
        QTest::newRow("one bad among good") << "1,2,3;4,x,6;7,8,9" << refused << none;
        QTest::newRow("trailing separator") << "1,2,3;" << refused << none;
        QTest::newRow("not a number") << "NaN,2,3" << refused << none;
        QTest::newRow("infinite") << "inf,2,3" << refused << none;
        QTest::newRow("beyond any desktop") << "10000000,2,3" << refused << none;
        QTest::newRow("negative stamp") << "1,2,-3" << refused << none;
        QTest::newRow("past the year 30000") << "1,2,1e16" << refused << none;
        QStringList many(CompositorFeed::maxMotions + 1, QStringLiteral("1,2,3"));
        QTest::newRow("more than a batch holds") << many.join(u';') << refused << none;
        many.removeLast();
        QTest::newRow("as much as a batch holds")
            << many.join(u';') << QList<QPointF>(CompositorFeed::maxMotions, QPointF(1, 2))
            << QList<double>(CompositorFeed::maxMotions, 0.003);
    }
    void decode()
    {
        QFETCH(QString, text);
        QFETCH(QList<QPointF>, positions);
        QFETCH(QList<double>, stamps);
        const std::optional<QList<PointerMotion>> motions = decodeFeedBatch(text);
        QCOMPARE(motions.has_value(), !positions.isEmpty());
        if (!motions)
            return;
        QCOMPARE(motions->size(), positions.size());
        for (qsizetype i = 0; i < positions.size(); ++i) {
            QCOMPARE(motions->at(i).position, positions[i]);
            QCOMPARE(motions->at(i).uptime, stamps[i]);
            QVERIFY(!motions->at(i).jump);
        }
    }

    // Only the sender set is heard: another peer is refused and books nothing,
    // before and after the compositor is set; each new sender (the compositor
    // restarted) starts with a jump, not a step from where the last one left
    // off; stamps become uptimes in the order they came; the answer tells the
    // sender how long to gather.
    void sender()
    {
        FakeClock clock;
        CompositorFeed feed(clock, QDBusConnection::sessionBus());
        QVERIFY(feed.isExported());
        QDBusConnection kwin = QDBusConnection::connectToBus(m_address, QStringLiteral("kwin"));
        QDBusConnection other = QDBusConnection::connectToBus(m_address, QStringLiteral("other"));
        QVERIFY(kwin.isConnected() && other.isConnected());
        QList<QList<PointerMotion>> reports;
        connect(&feed, &Pointer::moved, this,
                [&reports](const QList<PointerMotion>& m) { reports.append(m); });
        int refusals = 0;
        connect(&feed, &CompositorFeed::refused, this, [&refusals] { ++refusals; });

        // Nobody is heard before a sender is set, the compositor included.
        QCOMPARE(send(kwin, "1,1,1000").errorName(), "org.freedesktop.DBus.Error.AccessDenied");
        feed.setSender(kwin.baseService());
        QDBusMessage reply = send(other, "5,5,1000;900,900,1010");
        QCOMPARE(reply.errorName(), "org.freedesktop.DBus.Error.AccessDenied");
        QCOMPARE(refusals, 2);
        QVERIFY(reports.isEmpty());

        reply = send(kwin, "10,10,5000;13,14,5016");
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reply.arguments().value(0).toInt(), 200);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].size(), 2);
        QVERIFY(reports[0][0].jump);
        QVERIFY(!reports[0][1].jump);
        QCOMPARE(reports[0][1].position, QPointF(13, 14));
        // The newest stamp is about now; the spacing is the sender's.
        QCOMPARE(reports[0][1].uptime, clock.up);
        QVERIFY(qAbs(reports[0][1].uptime - reports[0][0].uptime - 0.016) < 1e-9);

        // Something follows the pointer: the sender is asked for a batch a frame.
        feed.setFollowed(true);
        clock.advance(0.1);
        reply = send(kwin, "20,14,5100");
        QCOMPARE(reply.arguments().value(0).toInt(), 16);
        QVERIFY(!reports.last()[0].jump);
        QCOMPARE(feed.lastPosition(), QPointF(20, 14));

        // A batch that is none is refused whole, and booked not at all.
        QCOMPARE(send(kwin, "30,14,5200;oops").errorName(),
                 "org.freedesktop.DBus.Error.InvalidArgs");
        QCOMPARE(reports.size(), 2);
        QCOMPARE(refusals, 3);

        // The compositor restarted: the old connection is no longer heard, and the
        // new one starts where its cursor is.
        feed.setSender(other.baseService());
        QCOMPARE(send(kwin, "40,14,5300").errorName(), "org.freedesktop.DBus.Error.AccessDenied");
        reply = send(other, "500,400,90;501,400,106");
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reports.size(), 3);
        QVERIFY(reports[2][0].jump);
        QVERIFY(!reports[2][1].jump);
    }
};

QTEST_GUILESS_MAIN(TestCompositorFeed)
#include "tst_compositorfeed.moc"
