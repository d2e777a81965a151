#include "model/uGlobals.h"

#include <QtTest>

namespace {

MeteredRec blank()
{
    return MeteredRec{};
}

// A list read from a file: one named item, then `count` blank ones.
UseList<MeteredRec> readList(std::size_t count)
{
    UseList<MeteredRec> list;
    list.appendShared(MeteredRec{QStringLiteral("Mill"), 1.5});
    for (std::size_t i = 0; i < count; ++i)
        list.appendShared(blank());
    return list;
}

// The first letter of each item's description, "." for an empty one.
QString shape(const UseList<MeteredRec>& list)
{
    QString text;
    for (const MeteredRec& item : list)
        text += item.Description.isEmpty() ? u'.' : item.Description.front();
    return text;
}

} // namespace

class TestUseList : public QObject
{
    Q_OBJECT

private slots:
    void equalItemsReadInARowShareOneRun()
    {
        const UseList<MeteredRec> list = readList(1000000);
        QCOMPARE(list.size(), std::size_t(1000001));
        QCOMPARE(list.runCount(), std::size_t(2));
        QCOMPARE(list[0].Description, QStringLiteral("Mill"));
        QCOMPARE(list[999999].Use, 0.0);
        QCOMPARE(std::size_t(std::distance(list.begin(), list.end())), list.size());
    }

    // A run kept as one item and its count joins the run before it as one at a time would.
    void aRunAppendsAtOnce()
    {
        UseList<MeteredRec> list;
        list.appendSharedRun(MeteredRec{QStringLiteral("Mill"), 1.5}, 1);
        list.appendSharedRun(blank(), 0);
        list.appendSharedRun(blank(), 3);
        list.appendSharedRun(blank(), 2);
        QCOMPARE(shape(list), QStringLiteral("M....."));
        QCOMPARE(list.runCount(), std::size_t(2));
        list.edit(5).Description = QStringLiteral("Edited");
        list.appendSharedRun(MeteredRec{QStringLiteral("Edited")}, 2);
        QCOMPARE(shape(list), QStringLiteral("M....EEE"));
        QCOMPARE(list.runCount(), std::size_t(4)); // an edited item is never shared
    }

    // -0.0 is written "-0.000", so it must not join a run of 0.0.
    void onlyItemsEqualToTheLastBitShare()
    {
        UseList<MeteredRec> list;
        list.appendShared(MeteredRec{QString(), 0.0});
        list.appendShared(MeteredRec{QString(), -0.0});
        list.appendShared(MeteredRec{QStringLiteral("a"), -0.0});
        QCOMPARE(list.runCount(), std::size_t(3));
    }

    void editGivesAnItemOfItsOwn_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("runs");
        QTest::newRow("first of the run") << 1 << 3;
        QTest::newRow("inside the run") << 3 << 4;
        QTest::newRow("last of the run") << 5 << 3;
        QTest::newRow("an item alone") << 0 << 2;
    }
    void editGivesAnItemOfItsOwn()
    {
        QFETCH(int, index);
        QFETCH(int, runs);
        UseList<MeteredRec> list = readList(5);
        MeteredRec& item = list.edit(std::size_t(index));
        item.Description = QStringLiteral("X");
        QCOMPARE(int(list.runCount()), runs);
        QString expected = QStringLiteral("M.....");
        expected[index] = u'X';
        QCOMPARE(shape(list), expected);
        QCOMPARE(&list.edit(std::size_t(index)), &item);
    }

    // Addresses handed out stay valid while other items are split off, inserted and removed,
    // and an edited item never takes in the blank items read after it.
    void editedItemsKeepTheirAddresses()
    {
        UseList<MeteredRec> list = readList(8);
        MeteredRec& fifth = list.edit(5);
        MeteredRec& second = list.edit(2);
        list.insert(7, MeteredRec{QStringLiteral("I"), 2});
        list.erase(3);
        list.erase(0);
        fifth.Description = QStringLiteral("F");
        second.Description = QStringLiteral("S");
        QCOMPARE(shape(list), QStringLiteral(".S.F.I.."));
        QVERIFY(list.holds(&fifth));

        UseList<MeteredRec> copy = list;
        QVERIFY(!copy.holds(&fifth));
        copy.edit(0).Description = QStringLiteral("C");
        QCOMPARE(shape(copy), QStringLiteral("CS.F.I.."));
        QCOMPARE(shape(list), QStringLiteral(".S.F.I.."));
    }

    // A list read again and again reads into the storage of the items read before.
    void readingAgainReusesTheStorage()
    {
        UseList<MeteredRec> list = readList(3);
        const MeteredRec* const first = &list[0];
        UseList<MeteredRec>::Spare spare;
        list.clear(spare);
        QVERIFY(list.empty());
        QCOMPARE(spare.size(), std::size_t(2));
        list.appendShared(MeteredRec{QStringLiteral("Baths"), 2}, spare);
        list.appendShared(MeteredRec{QStringLiteral("Mill"), 1.5}, spare);
        list.appendShared(MeteredRec{QStringLiteral("Mill"), 1.5}, spare);
        QCOMPARE(shape(list), QStringLiteral("BMM"));
        QVERIFY(spare.empty());
        QVERIFY(list.holds(first));
    }

    void pushBackAfterReadItemsStandsAlone()
    {
        UseList<MeteredRec> list = readList(3);
        MeteredRec& appended = list.push_back();
        list.appendShared(blank());
        QCOMPARE(list.size(), std::size_t(6));
        appended.Use = 7;
        QCOMPARE(list[4].Use, 7.0);
        QCOMPARE(list[5].Use, 0.0);
    }
};

QTEST_GUILESS_MAIN(TestUseList)
#include "tst_uselist.moc"
