#include "fakes.h"
#include "logic/remarks/livecursor.h"
#include "logic/store/store.h"
#include "views/bubble/remarkbubble.h"

#include <QLineF>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

/// A bubble window that remembers what was done to it.
class RecordingPanel final : public BubblePanel
{
public:
    explicit RecordingPanel(QSizeF size) : m_size(size) {}
    QSizeF size() const override { return m_size; }
    void moveTo(QPointF origin) override { moves.append(origin); }
    void orderFront() override { front = true; }
    void orderOut() override { front = false; }

    QList<QPointF> moves;
    bool front = false;

private:
    QSizeF m_size;
};

// Two displays side by side, each with a panel along its bottom edge.
const QList<ScreenArea> twoDisplays{
    {QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1040)},
    {QRectF(1920, 0, 1280, 1024), QRectF(1920, 32, 1280, 992)},
};
// 200 x 120: a capsule of 132 x 42 inside the shadow room.
const QSizeF panelSize(200, 120);

} // namespace

class TestBubble : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeClock clock;
    MemoryDefaults defaults;
    std::unique_ptr<Store> store;
    std::unique_ptr<RemarkBubble> bubble;
    std::unique_ptr<LiveCursor> live;
    QPointF mouse{500, 400};
    QList<QPointer<RecordingPanel>> made;
    QList<bool> watching;

    RecordingPanel* current() const { return made.isEmpty() ? nullptr : made.last().data(); }

private Q_SLOTS:
    void init()
    {
        defaults.values = {};
        clock.wall = QDateTime(QDate(2025, 3, 7), QTime(10, 0), QTimeZone::utc());
        store = std::make_unique<Store>(clock, defaults, QTimeZone::utc(),
                                        dir.filePath("history.json"));
        bubble = std::make_unique<RemarkBubble>();
        live = std::make_unique<LiveCursor>(clock, defaults, *store);
        live->view = bubble.get();
        made.clear();
        watching.clear();
        mouse = {500, 400};
        bubble->pointerAt = [this] { return mouse; };
        bubble->screenAreas = [] { return twoDisplays; };
        bubble->watchPresses = [this](bool on) { watching.append(on); };
        bubble->makePanel = [this](BubbleModel*) {
            auto* panel = new RecordingPanel(panelSize);
            made.append(panel);
            return panel;
        };
    }

    // Capsule 10 points right of and 20 points below the pointer by default; to
    // the left near the right edge, above near the bottom edge of the usable area.
    void placement_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QPointF>("capsuleTopLeft");
        QTest::addColumn<QPointF>("capsuleBottomRight");
        // The capsule is 132 x 42; only the edge that decides is given, the
        // other one is NaN.
        const double n = qQNaN();
        QTest::newRow("default") << QPointF(500, 400) << QPointF(510, 420) << QPointF(n, n);
        QTest::newRow("right edge") << QPointF(1850, 400) << QPointF(n, 420) << QPointF(1846, n);
        QTest::newRow("just fits on the right")
            << QPointF(1778, 400) << QPointF(1788, 420) << QPointF(n, n);
        QTest::newRow("above the panel")
            << QPointF(500, 1000) << QPointF(510, n) << QPointF(n, 996);
        QTest::newRow("just fits above the panel")
            << QPointF(500, 978) << QPointF(510, 998) << QPointF(n, n);
        QTest::newRow("bottom-right corner")
            << QPointF(1900, 1030) << QPointF(n, n) << QPointF(1896, 1026);
        // On the second display its own usable area counts: 1900 would flip on the
        // first display's width but is far from the second's right edge.
        QTest::newRow("second display")
            << QPointF(2000, 980) << QPointF(2010, n) << QPointF(n, 976);
        QTest::newRow("second display, right edge")
            << QPointF(3150, 100) << QPointF(n, 120) << QPointF(3146, n);
        // The first display's right edge belongs to the second display.
        QTest::newRow("on the seam") << QPointF(1920, 100) << QPointF(1930, 120) << QPointF(n, n);
        QTest::newRow("off every display")
            << QPointF(5000, 5000) << QPointF(5010, 5020) << QPointF(n, n);
    }
    void placement()
    {
        QFETCH(QPointF, capsuleTopLeft);
        QFETCH(QPointF, capsuleBottomRight);
        QFETCH(QPointF, pointer);
        mouse = pointer;
        const QPointF origin = bubble->target(panelSize);
        const QRectF capsule = QRectF(origin, panelSize).marginsRemoved(bubble::pad);
        if (!qIsNaN(capsuleTopLeft.x()))
            QCOMPARE(capsule.left(), capsuleTopLeft.x());
        if (!qIsNaN(capsuleTopLeft.y()))
            QCOMPARE(capsule.top(), capsuleTopLeft.y());
        if (!qIsNaN(capsuleBottomRight.x()))
            QCOMPARE(capsule.right(), capsuleBottomRight.x());
        if (!qIsNaN(capsuleBottomRight.y()))
            QCOMPARE(capsule.bottom(), capsuleBottomRight.y());
    }

    // Created, popping in, shown, leaving after its time, gone 0.3 s later; the
    // press watch runs exactly while the bubble can be dismissed.
    void lifecycle()
    {
        live->show("Let’s roll!", 0.5);
        RecordingPanel* panel = current();
        QVERIFY(panel);
        QVERIFY(panel->front);
        QCOMPARE(bubble->model->text(), QString("Let’s roll!"));
        QCOMPARE(bubble->model->phase(), 0);
        QCOMPARE(panel->moves.first(), bubble->target(panelSize));
        QCOMPARE(watching, QList<bool>{true});

        QTRY_COMPARE_WITH_TIMEOUT(bubble->model->phase(), 1, 100);
        QTRY_COMPARE_WITH_TIMEOUT(bubble->model->phase(), 2, 400);
        QTRY_COMPARE_WITH_TIMEOUT(bubble->model->phase(), 3, 1000);
        QCOMPARE(watching, (QList<bool>{true, false}));
        QVERIFY(bubble->panel);
        QTRY_VERIFY_WITH_TIMEOUT(!bubble->panel, 1000);
        QVERIFY(!bubble->followTimer.isActive());
        QTRY_VERIFY(!current()); // the window itself is gone too
    }

    // 22 % of the remaining way per sixtieth of a second, compounded over the time
    // a step really took.
    void followShare_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("share");
        QTest::newRow("a sixtieth") << 1.0 / 60 << 0.22;
        QTest::newRow("the timer's 16 ms") << 0.016 << 0.2122094;
        QTest::newRow("two sixtieths") << 2.0 / 60 << 1 - 0.78 * 0.78;
        QTest::newRow("a late half second") << 0.5 << 1 - std::pow(0.78, 30);
        QTest::newRow("no time") << 0.0 << 0.0;
        QTest::newRow("a clock that went back") << -0.01 << 0.0;
    }
    void followShare()
    {
        QFETCH(double, seconds);
        QFETCH(double, share);
        QVERIFY2(std::abs(bubble::followShare(seconds) - share) < 1e-6,
                 qPrintable(QString::number(bubble::followShare(seconds), 'g', 10)));
    }

    // The bubble glides after the pointer, by the share of the way the time since
    // the last step gives, also across to another display.
    void follows()
    {
        live->show("Whoa, second display");
        const QPointF start = bubble->pos;
        mouse = {2500, 500};
        const QPointF goal = bubble->target(panelSize);
        QTRY_VERIFY(current()->moves.size() >= 2);
        // The first step came about a frame after the start: somewhere between a
        // hundredth and a fifth of a second, on a busy machine.
        const double share = (current()->moves.at(1).x() - start.x()) / (goal.x() - start.x());
        QVERIFY2(share >= bubble::followShare(0.01) && share <= bubble::followShare(0.2),
                 qPrintable(QString::number(share)));
        QTRY_VERIFY_WITH_TIMEOUT(QLineF(bubble->pos, goal).length() < 1, 2000);
        QCOMPARE(current()->moves.last(), bubble->pos);
    }

    // A press starts the exit at once; later presses and hides change nothing.
    void pressDismisses()
    {
        live->show("Easy there!");
        QTRY_COMPARE(bubble->model->phase(), 2);
        bubble->pressed();
        QCOMPARE(bubble->model->phase(), 3);
        QCOMPARE(watching, (QList<bool>{true, false}));
        QSignalSpy phases(bubble->model.data(), &BubbleModel::phaseChanged);
        bubble->pressed();
        live->hide();
        live->hide();
        QCOMPARE(phases.count(), 0);
        QCOMPARE(watching.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!bubble->panel, 1000);
    }

    // A press in the first moments sends the bubble out; the pop-in's later
    // steps do not bring it back.
    void earlyPressStaysOut()
    {
        live->show("Easy there!");
        bubble->pressed();
        QCOMPARE(bubble->model->phase(), 3);
        QSignalSpy phases(bubble->model.data(), &BubbleModel::phaseChanged);
        QTest::qWait(400);
        QCOMPARE(phases.count(), 0);
        QVERIFY(!bubble->panel);
    }

    // A new bubble replaces a leaving one at once, and the old one's removal
    // leaves the new one alone.
    void replaceWhileLeaving()
    {
        live->show("Calm down");
        QTRY_COMPARE(bubble->model->phase(), 2);
        live->hide();
        QTest::qWait(100);
        QPointer<RecordingPanel> old = current();
        live->show("Will you ever calm down?");
        QVERIFY(!old || !old->front);
        RecordingPanel* fresh = current();
        QVERIFY(fresh != old);
        QTest::qWait(400);
        QCOMPARE(bubble->panel.data(), fresh);
        QVERIFY(fresh->front);
        QVERIFY(bubble->followTimer.isActive());
        QCOMPARE(bubble->model->text(), QString("Will you ever calm down?"));
        QCOMPARE(watching.last(), true);
    }

    // With remarks off nothing is drawn, the demonstration included; with them on,
    // the same steps draw it (the pointer has been still for a few seconds, and
    // the wait is longer than the engine's poll), so the path is really taken.
    void offDrawsNothing_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void offDrawsNothing()
    {
        QFETCH(bool, on);
        live->setEnabled(on);
        live->lastMove = clock.up - 5;
        live->sayNow();
        QTest::qWait(600);
        QCOMPARE(made.size(), on ? 1 : 0);
        QCOMPARE(bool(bubble->panel), on);
        QCOMPARE(watching, on ? QList<bool>{true} : QList<bool>{});

        live->show("Let’s roll!");
        QCOMPARE(made.size(), on ? 2 : 0);
    }

    // While a bubble is up no other remark is chosen, and when it is gone one is.
    void bubbleHoldsRemarks()
    {
        live->show("Let’s roll!", 0.1);
        live->lastMove = clock.up;
        live->evaluate();
        QVERIFY(!live->pending);
        QTRY_VERIFY_WITH_TIMEOUT(!bubble->panel, 1000);
        live->evaluate();
        QVERIFY(live->pending);
    }
};

QTEST_GUILESS_MAIN(TestBubble)
#include "tst_bubble.moc"
