// What the views read of a medal: its texts in the language asked for, the
// catalogue's order, nothing for an id that is not a medal, its family's colour,
// and a fresh ring of sparks for every burst.
#include "views/medals/medalcatalog.h"
#include "views/medals/medalgeometry.h"

#include <QTest>

class TestMedalCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each medal in each language: the language picks value, unit and title;
    // everything else is the same in both.
    void defs()
    {
        const MedalCatalog catalog;
        for (const MedalDef& m : allMedals()) {
            const QVariantMap ru = catalog.def(m.id, true);
            const QVariantMap en = catalog.def(m.id, false);
            for (const auto& [map, value, unit, title] :
                 {std::tuple{ru, m.valueRU, m.unitRU, m.titleRU},
                  std::tuple{en, m.valueEN, m.unitEN, m.titleEN}}) {
                QCOMPARE(map.value(QStringLiteral("id")).toString(), m.id);
                QCOMPARE(map.value(QStringLiteral("kind")).toInt(), static_cast<int>(m.kind));
                QCOMPARE(map.value(QStringLiteral("value")).toString(), value);
                QCOMPARE(map.value(QStringLiteral("unit")).toString(), unit);
                QCOMPARE(map.value(QStringLiteral("title")).toString(), title);
                QCOMPARE(map.value(QStringLiteral("fontSize")).toDouble(), m.fontSize);
            }
        }
        QCOMPARE(catalog.def(QStringLiteral("pi"), true).value(QStringLiteral("unit")).toString(),
                 QStringLiteral("3,14 км"));
        QCOMPARE(catalog.def(QStringLiteral("moon"), false).value(QStringLiteral("value")),
                 QStringLiteral("384,400"));
    }

    // Ids that are not medals give nothing: "today" is the Today tab's own, the
    // others may be left by another build.
    void unknown_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("today") << QStringLiteral("today");
        QTest::newRow("empty") << QString();
        QTest::newRow("case differs") << QStringLiteral("Eiffel");
    }

    void unknown()
    {
        QFETCH(QString, id);
        QVERIFY(MedalCatalog().def(id, true).isEmpty());
        QVERIFY(MedalCatalog().def(id, false).isEmpty());
    }

    void order()
    {
        const QStringList ids = MedalCatalog().ids();
        QCOMPARE(ids.size(), static_cast<qsizetype>(medalCount));
        for (std::size_t i = 0; i < medalCount; ++i)
            QCOMPARE(ids[static_cast<qsizetype>(i)], allMedals()[i].id);
    }

    void accents()
    {
        const MedalCatalog catalog;
        for (const MedalKind kind : allMedalKinds)
            QCOMPARE(catalog.accent(static_cast<int>(kind)), medalart::palette(kind).accent);
        QCOMPARE(catalog.accent(1), QColor(237, 100, 51));
        QVERIFY(!catalog.accent(5).isValid());
        QVERIFY(!catalog.accent(-1).isValid());
    }

    // Eighteen sparks with everything the burst draws; another burst, another ring.
    void sparks()
    {
        const QVariantList a = MedalCatalog().sparks();
        const QVariantList b = MedalCatalog().sparks();
        QCOMPARE(a.size(), 18);
        for (int i = 0; i < a.size(); ++i) {
            const QVariantMap p = a[i].toMap();
            QCOMPARE(p.value(QStringLiteral("id")).toInt(), i);
            const double size = p.value(QStringLiteral("size")).toDouble();
            QCOMPARE(p.value(QStringLiteral("inner")).toDouble(), size >= 2 ? 2.05 : 1.05);
            QCOMPARE(p.value(QStringLiteral("outer")).toDouble(), size >= 2 ? 4.45 : 0.45);
            for (const char* key : {"dx", "dy", "delay", "dur"})
                QVERIFY(p.contains(QLatin1String(key)));
        }
        QVERIFY(a != b);
    }
};

QTEST_GUILESS_MAIN(TestMedalCatalog)
#include "tst_medalcatalog.moc"
