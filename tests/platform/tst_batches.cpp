#include "platform/batchedreader.h"
#include "platform/eventtimes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

// Input read in batches, and the times its events are stamped with turned into
// uptime.
class TestBatches : public QObject
{
    Q_OBJECT

    int fds[2] = {-1, -1};

    /// Stamps (seconds of a source clock) as a batch of motions.
    static QList<PointerMotion> stamped(const QList<double>& stamps)
    {
        QList<PointerMotion> batch;
        for (const double stamp : stamps)
            batch.append({QPointF(), stamp});
        return batch;
    }
    /// Runs the event loop for ms (QTest::qWait sleeps between its rounds, which
    /// would hold back a writer that runs every millisecond).
    static void run(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    static QList<double> uptimes(const QList<PointerMotion>& batch)
    {
        QList<double> times;
        for (const PointerMotion& motion : batch)
            times.append(motion.uptime);
        return times;
    }

private Q_SLOTS:
    void init() { QVERIFY(::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0); }
    void cleanup()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }

    // A stream of a thousand events a second wakes the reader about once an
    // interval (a frame, or a fifth of a second), not once an event, and nothing
    // of it is lost or reordered; once the stream stops, nothing is scheduled
    // until input comes again.
    void anIntervalAtATimeThenRest_data()
    {
        QTest::addColumn<int>("interval");
        QTest::newRow("a frame") << BatchedReader::frameMs;
        QTest::newRow("a fifth of a second") << BatchedReader::batchMs;
    }
    void anIntervalAtATimeThenRest()
    {
        QFETCH(int, interval);
        QByteArray read;
        int drains = 0;
        int batches = 0;
        BatchedReader reader(fds[0], [&] {
            ++drains;
            char buffer[64];
            bool any = false;
            ssize_t n = 0;
            while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
                read.append(buffer, n);
                any = true;
            }
            batches += any ? 1 : 0;
            return any;
        });
        reader.setInterval(interval);
        QTRY_VERIFY(reader.resting());

        QByteArray written;
        QTimer writer;
        writer.setTimerType(Qt::PreciseTimer);
        writer.setInterval(1);
        QObject::connect(&writer, &QTimer::timeout, [&] {
            const char byte = char(written.size() % 251);
            QCOMPARE(::write(fds[1], &byte, 1), 1);
            written.append(byte);
        });
        QElapsedTimer elapsed;
        elapsed.start();
        writer.start();
        run(600);
        writer.stop();
        QTRY_VERIFY(reader.resting());
        const qint64 ms = elapsed.elapsed();

        QCOMPARE(read, written);
        QVERIFY2(written.size() > 50, "the writer hardly ran");
        // A coarse timer may come a little early.
        QVERIFY2(batches <= ms / (interval - interval / 16) + 2,
                 qPrintable(QStringLiteral("%1 batches in %2 ms").arg(batches).arg(ms)));

        const int before = drains;
        run(100);
        QCOMPARE(drains, before);
        QVERIFY(reader.resting());

        // And the next input after the rest is read.
        QCOMPARE(::write(fds[1], "x", 1), 1);
        QTRY_COMPARE(read.size(), written.size() + 1);
    }

    // A device's batch is as long as its kernel queue (64 events at the least,
    // 3 or 4 to a report) allows at the rate it reports, within the longest
    // wanted and never 0.
    void intervalForRate_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("interval");
        QTest::newRow("an office mouse, 125 Hz") << 125.0 << 200 << 128;
        QTest::newRow("an office mouse, followed") << 125.0 << 16 << 16;
        QTest::newRow("a touchpad, 90 Hz") << 90.0 << 200 << 177;
        QTest::newRow("1000 Hz") << 1000.0 << 200 << 16;
        QTest::newRow("8000 Hz") << 8000.0 << 200 << 2;
        QTest::newRow("beyond any mouse") << 1e6 << 200 << 1;
        QTest::newRow("a slow trickle") << 2.0 << 200 << 200;
        QTest::newRow("not known yet") << 0.0 << 200 << 16;
    }
    void intervalForRate()
    {
        QFETCH(double, rate);
        QFETCH(int, longest);
        QFETCH(int, interval);
        QCOMPARE(BatchedReader::intervalForRate(rate, longest), interval);
    }

    // The times come out in order, spaced as stamped, never after the batch was
    // read; the offset between the clocks is found whatever it is.
    void stampsAsUptime_data()
    {
        QTest::addColumn<QList<double>>("stamps");
        QTest::addColumn<double>("readAt");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("our own clock, read at once")
            << QList<double>{100.000, 100.004, 100.008} << 100.008
            << QList<double>{100.000, 100.004, 100.008};
        QTest::newRow("a server started an hour after us")
            << QList<double>{5.000, 5.010} << 3605.010 << QList<double>{3605.000, 3605.010};
        QTest::newRow("a server a day ahead of us")
            << QList<double>{86405.0, 86405.5} << 5.5 << QList<double>{5.0, 5.5};
        QTest::newRow("stamps out of order") << QList<double>{10.0, 10.1, 10.05, 10.2} << 10.2
                                             << QList<double>{10.0, 10.1, 10.1, 10.2};
    }
    void stampsAsUptime()
    {
        QFETCH(QList<double>, stamps);
        QFETCH(double, readAt);
        QFETCH(QList<double>, expected);
        EventTimes times;
        QList<PointerMotion> batch = stamped(stamps);
        times.toUptime(batch, readAt);
        QCOMPARE(uptimes(batch), expected);
    }

    // Over an hour of batches read up to a frame late, each event's time stays
    // within a frame of when it happened: with our own clock, with one that runs
    // slower than ours, and with one that stood still for a while (the server's
    // machine slept) and so fell behind at once.
    void timesFollowTheSourceClock_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("standstill");
        QTest::newRow("our own clock") << 1.0 << 0.0;
        QTest::newRow("a clock 100 ppm slow") << 1 - 1e-4 << 0.0;
        QTest::newRow("a clock 100 ppm fast") << 1 + 1e-4 << 0.0;
        QTest::newRow("a clock that stood still ten minutes") << 1.0 << 600.0;
    }
    void timesFollowTheSourceClock()
    {
        QFETCH(double, rate);
        QFETCH(double, standstill);
        EventTimes times;
        double worst = 0;
        double previous = 0;
        // A second of movement every four seconds, an event every 5 ms, read in
        // batches of four; from half-time on, the standstill shows in the stamps.
        for (int second = 0; second < 3600; second += 4) {
            for (int frame = 0; frame < 12; ++frame) {
                QList<double> happened;
                QList<double> stamps;
                for (int i = 0; i < 4; ++i) {
                    const double t = 1000 + second + frame * 0.08 + i * 0.005;
                    happened.append(t);
                    stamps.append(t * rate - (second >= 1800 ? standstill : 0));
                }
                QList<PointerMotion> batch = stamped(stamps);
                const double readAt = happened.last() + (frame % 4) * 0.005;
                times.toUptime(batch, readAt);
                for (int i = 0; i < batch.size(); ++i) {
                    QVERIFY(batch[i].uptime >= previous);
                    QVERIFY(batch[i].uptime <= readAt);
                    previous = batch[i].uptime;
                    if (second >= 8 && second != 1800)
                        worst = std::max(worst, std::abs(batch[i].uptime - happened[i]));
                }
            }
        }
        QVERIFY2(worst <= 0.016, qPrintable(QStringLiteral("%1 s off").arg(worst)));
    }

    // The X server's milliseconds wrap every 49.7 days; the seconds go on.
    void serverMillisecondsWrap()
    {
        ServerSeconds seconds;
        QCOMPARE(seconds(4294967290u), 4294967.290);
        QCOMPARE(seconds(4294967295u), 4294967.295);
        QCOMPARE(seconds(5u), 4294967.301);
        QCOMPARE(seconds(1005u), 4294968.301);
    }
};

QTEST_GUILESS_MAIN(TestBatches)
#include "tst_batches.moc"
