#include "views/achievements/confetti.h"
#include "views/achievements/confettiview.h"

#include <QQmlParserStatus>
#include <QTest>

// The confetti view's two rules of its own: when a new trigger value fires a
// burst, and how real time moves the shower on.
class TestConfettiView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A change to a positive value fires once; the same value again, zero or a
    // negative value fire nothing; a value set while the item is being made
    // (before its duration may be known) fires once it is complete.
    void trigger_data()
    {
        QTest::addColumn<bool>("whileMade");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<int>("bursts");
        QTest::newRow("one celebration") << false << QList<int>{1} << 1;
        QTest::newRow("the same value again") << false << QList<int>{1, 1, 1} << 1;
        QTest::newRow("each new value") << false << QList<int>{1, 2, 3} << 3;
        QTest::newRow("zero and below") << false << QList<int>{0, -1} << 0;
        QTest::newRow("back to zero, then up") << false << QList<int>{1, 0, 1} << 2;
        QTest::newRow("set while made") << true << QList<int>{1} << 1;
        QTest::newRow("set twice while made") << true << QList<int>{1, 2} << 1;
        QTest::newRow("zero while made") << true << QList<int>{0} << 0;
    }
    void trigger()
    {
        QFETCH(bool, whileMade);
        QFETCH(QList<int>, values);
        QFETCH(int, bursts);
        ConfettiView view;
        view.setSize(QSizeF(400, 600));
        auto* status = static_cast<QQmlParserStatus*>(&view);
        if (whileMade)
            status->classBegin();
        for (const int value : values)
            view.setTrigger(value);
        if (whileMade) {
            QCOMPARE(view.bursts(), 0); // not before the item is complete
            status->componentComplete();
        }
        QCOMPARE(view.bursts(), bursts);
    }

    // Half a second in one frame moves the shower as far as five frames of a
    // tenth: as many pieces born, each as old; the frame only comes late.
    void realTimeInBoundedSteps()
    {
        confetti::Emitter slow(7), steady(7);
        for (confetti::Emitter* e : {&slow, &steady}) {
            e->setWidth(400);
            e->setBirthRate(1);
        }
        confetti::advanceBy(slow, 0.5, 1e9);
        for (int i = 0; i < 5; ++i)
            confetti::advanceBy(steady, 0.1, 1e9);
        QVERIFY(slow.emitted() > 0);
        QCOMPARE(slow.emitted(), steady.emitted());
        QCOMPARE(slow.particles().size(), steady.particles().size());
        for (size_t i = 0; i < slow.particles().size(); ++i)
            QVERIFY(qFuzzyCompare(slow.particles()[i].age, steady.particles()[i].age));
        // Births follow the rates: 0.5 s of nine cells.
        QVERIFY(std::abs(double(slow.emitted()) - 0.5 * 9 * confetti::birthRate) <= 9);

        // A stall of an hour is a lifetime: everything born in it has gone again.
        confetti::Emitter stalled(7);
        stalled.setWidth(400);
        stalled.setBirthRate(1);
        confetti::advanceBy(stalled, 3600, 1e9);
        QVERIFY(std::abs(double(stalled.emitted()) -
                         confetti::lifetime * 9 * confetti::birthRate) <= 9);
    }
};

QTEST_MAIN(TestConfettiView)
#include "tst_confettiview.moc"
