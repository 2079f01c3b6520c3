#include "fakescheduler.h"
#include "logic/achievements/celebration.h"
#include "logic/achievements/medals.h"
#include "platform/motion.h"

#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

/// When each medal was revealed and when its burst ended, read off the signals.
struct Timeline
{
    std::map<QString, double> revealed;
    std::map<QString, double> burstEnded;
};

static void record(Celebration& cel, const FakeScheduler& scheduler, Timeline& timeline)
{
    auto before = std::make_shared<QSet<QString>>();
    QObject::connect(&cel, &Celebration::burstChanged, [&cel, &scheduler, &timeline, before] {
        for (const QString& id : cel.burst()) {
            if (!before->contains(id)) {
                QVERIFY2(!cel.pending().contains(id), qPrintable(id + " in burst yet pending"));
                QVERIFY2(!timeline.revealed.count(id), qPrintable(id + " revealed twice"));
                timeline.revealed[id] = scheduler.now;
            }
        }
        for (const QString& id : *before) {
            if (!cel.burst().contains(id))
                timeline.burstEnded[id] = scheduler.now;
        }
        *before = cel.burst();
    });
}

static QSet<QString> firstMedals(int n)
{
    QSet<QString> ids;
    for (int i = 0; i < n; ++i)
        ids.insert(allMedals()[size_t(i)].id);
    return ids;
}

class TestCelebration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // n medals reveal in catalogue order, gap apart from 0.5 s, and each leaves
    // burst 2.4 s after its reveal; the confetti lasts 1.4 + n x gap, at most 4 s.
    void timing_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("gap");
        QTest::addColumn<double>("lastReveal");
        QTest::addColumn<double>("confetti");

        QTest::newRow("one") << 1 << 0.4 << 0.5 << 1.8;
        QTest::newRow("three") << 3 << 0.4 << 1.3 << 2.6;
        QTest::newRow("seven, capped") << 7 << 0.4 << 2.9 << 4.0;
        QTest::newRow("eight, capped") << 8 << 0.4 << 3.3 << 4.0;
        QTest::newRow("nine, faster") << 9 << 0.22 << 2.26 << 3.38;
        QTest::newRow("ten") << 10 << 0.22 << 2.48 << 3.6;
        QTest::newRow("twelve, capped") << 12 << 0.22 << 2.92 << 4.0;
        QTest::newRow("all 29") << 29 << 0.22 << 6.66 << 4.0;
    }
    void timing()
    {
        QFETCH(int, n);
        QFETCH(double, gap);
        QFETCH(double, lastReveal);
        QFETCH(double, confetti);

        FakeScheduler scheduler;
        CountingSound sound;
        Celebration cel(scheduler, &sound);
        Timeline timeline;
        record(cel, scheduler, timeline);
        const QSet<QString> ids = firstMedals(n);

        cel.start(ids);
        QCOMPARE(cel.pending(), ids);
        QCOMPARE(cel.fresh(), ids);
        QVERIFY(cel.burst().isEmpty());
        QCOMPARE(cel.confetti(), 1);
        QCOMPARE(cel.confettiDuration(), confetti);
        QCOMPARE(sound.played, 1);
        QCOMPARE(sound.last, std::string("complete"));

        // Nothing shows before the first reveal.
        scheduler.runUntil(0.49);
        QCOMPARE(cel.pending(), ids);

        scheduler.runUntil(60);
        QVERIFY(scheduler.idle());
        QVERIFY(cel.pending().isEmpty());
        QVERIFY(cel.burst().isEmpty());
        QCOMPARE(cel.fresh(), ids);
        QCOMPARE(int(timeline.revealed.size()), n);
        for (int i = 0; i < n; ++i) {
            const QString id = allMedals()[size_t(i)].id;
            QVERIFY2(timeline.revealed.count(id), qPrintable(id));
            QCOMPARE(timeline.revealed[id], 0.5 + i * gap);
            QCOMPARE(timeline.burstEnded[id], 2.9 + i * gap);
        }
        QCOMPARE(timeline.revealed[allMedals()[size_t(n - 1)].id], lastReveal);
    }

    // Catalogue order decides, not the order ids were given in.
    void catalogueOrder()
    {
        FakeScheduler scheduler;
        Celebration cel(scheduler);
        Timeline timeline;
        record(cel, scheduler, timeline);
        cel.start(QStringList{"anniv", "s7", "eiffel"});
        scheduler.runUntil(10);
        QCOMPARE(timeline.revealed["eiffel"], 0.5);
        QCOMPARE(timeline.revealed["s7"], 0.9);
        QCOMPARE(timeline.revealed["anniv"], 1.3);
        QCOMPARE(cel.pendingList(), QStringList());
        QCOMPARE(cel.freshList(), (QStringList{"eiffel", "s7", "anniv"}));
    }

    // Unknown ids are hidden and new, never revealed; the celebration still sounds
    // and throws confetti for the base time.
    void idsNotInCatalogue()
    {
        FakeScheduler scheduler;
        CountingSound sound;
        Celebration cel(scheduler, &sound);
        const QSet<QString> ids{"gone", "today"};
        cel.start(ids);
        QCOMPARE(cel.confettiDuration(), 1.4);
        QCOMPARE(cel.confetti(), 1);
        QCOMPARE(sound.played, 1);
        QCOMPARE(scheduler.scheduled, 0);
        scheduler.runUntil(60);
        QCOMPARE(cel.pending(), ids);
        QCOMPARE(cel.fresh(), ids);
        QVERIFY(cel.burst().isEmpty());

        // Mixed with a medal: only the medal is revealed, and counts for the time.
        Celebration mixed(scheduler, &sound);
        mixed.start(QSet<QString>{"gone", "km1"});
        QCOMPARE(mixed.confettiDuration(), 1.8);
        scheduler.runUntil(61);
        QCOMPARE(mixed.pending(), QSet<QString>{"gone"});
        QCOMPARE(mixed.burst(), QSet<QString>{"km1"});
    }

    void emptyStartDoesNothing()
    {
        FakeScheduler scheduler;
        CountingSound sound;
        Celebration cel(scheduler, &sound);
        int signals = 0;
        for (auto s : {&Celebration::pendingChanged, &Celebration::burstChanged,
                       &Celebration::confettiDurationChanged, &Celebration::freshChanged,
                       &Celebration::confettiChanged})
            connect(&cel, s, this, [&signals] { ++signals; });
        cel.start(QSet<QString>());
        cel.start(QStringList());
        QCOMPARE(signals, 0);
        QCOMPARE(sound.played, 0);
        QCOMPARE(cel.confetti(), 0);
        QCOMPARE(cel.confettiDuration(), 2.0);
        QCOMPARE(scheduler.scheduled, 0);
    }

    // A second start during the first merges the sets, counts a second
    // celebration with its own duration, and schedules its reveals from its own
    // call, interleaving with the first's.
    void secondStartDuringFirst()
    {
        FakeScheduler scheduler;
        CountingSound sound;
        Celebration cel(scheduler, &sound);
        Timeline timeline;
        record(cel, scheduler, timeline);
        cel.start(QSet<QString>{"eiffel", "burj", "km1"});
        scheduler.runUntil(0.7);
        QCOMPARE(cel.pending(), (QSet<QString>{"burj", "km1"}));
        cel.start(QSet<QString>{"k5", "day1"});
        QCOMPARE(cel.pending(), (QSet<QString>{"burj", "km1", "k5", "day1"}));
        QCOMPARE(cel.fresh(), (QSet<QString>{"eiffel", "burj", "km1", "k5", "day1"}));
        QCOMPARE(cel.confetti(), 2);
        QCOMPARE(cel.confettiDuration(), 2.2);
        QCOMPARE(sound.played, 2);
        scheduler.runUntil(10);
        QCOMPARE(timeline.revealed["eiffel"], 0.5);
        QCOMPARE(timeline.revealed["burj"], 0.9);
        QCOMPARE(timeline.revealed["k5"], 1.2);
        QCOMPARE(timeline.revealed["km1"], 1.3);
        QCOMPARE(timeline.revealed["day1"], 1.6);
        QVERIFY(cel.pending().isEmpty());
        QCOMPARE(cel.fresh().size(), 5);
    }

    // With motion reduced, the end state comes at once: every medal shown and
    // badged, no card hidden or sparking, no confetti, and nothing left to run
    // later; the sound still plays.
    void reducedMotionShowsAtOnce()
    {
        FakeScheduler scheduler;
        CountingSound sound;
        FixedMotionPreference motion(true);
        Celebration cel(scheduler, &sound, &motion);
        QSignalSpy pending(&cel, &Celebration::pendingChanged);
        QSignalSpy burst(&cel, &Celebration::burstChanged);
        const QSet<QString> ids = firstMedals(3);

        cel.start(ids);
        QCOMPARE(cel.fresh(), ids);
        QVERIFY(cel.pending().isEmpty());
        QVERIFY(cel.burst().isEmpty());
        QCOMPARE(cel.confetti(), 0);
        QCOMPARE(sound.played, 1);
        QVERIFY(scheduler.idle());
        QCOMPARE(pending.count(), 0);
        QCOMPARE(burst.count(), 0);
    }

    // Motion reduced in the middle of a celebration: the medals still waiting
    // show at once, the one sparking stops, and the reveals still due do nothing.
    // Back to full motion, the next celebration runs as ever.
    void reducedMotionMidway()
    {
        FakeScheduler scheduler;
        FixedMotionPreference motion(false);
        Celebration cel(scheduler, nullptr, &motion);
        cel.start(firstMedals(4));
        scheduler.runUntil(0.6);
        QCOMPARE(cel.burst(), QSet<QString>{"eiffel"});
        QCOMPARE(cel.pending().size(), 3);

        motion.setReduced(true);
        QVERIFY(cel.pending().isEmpty());
        QVERIFY(cel.burst().isEmpty());
        scheduler.runUntil(60);
        QVERIFY(cel.pending().isEmpty());
        QVERIFY(cel.burst().isEmpty());
        QCOMPARE(cel.fresh().size(), 4);

        motion.setReduced(false);
        const QSet<QString> more{"k5", "day1"};
        cel.start(more);
        QCOMPARE(cel.pending(), more);
        QCOMPARE(cel.confetti(), 2);
    }

    // The object goes away mid-sequence: its outstanding reveals and burst ends
    // still run, find nothing and do nothing (the sanitizers watch for a touch
    // of freed memory).
    void goneBeforeItsTasks()
    {
        FakeScheduler scheduler;
        auto cel = std::make_unique<Celebration>(scheduler);
        cel->start(firstMedals(5));
        scheduler.runUntil(0.6);
        QCOMPARE(cel->burst(), QSet<QString>{"eiffel"});
        cel.reset();
        scheduler.runUntil(60);
        QVERIFY(scheduler.idle());
        // Five reveals and the one burst end scheduled before the object went.
        QCOMPARE(scheduler.ran, 6);
    }
};

QTEST_GUILESS_MAIN(TestCelebration)
#include "tst_celebration.moc"
