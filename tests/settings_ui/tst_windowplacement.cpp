// Tests of moving window placements between real widgets and qmtFE.ini.
#include "settings/ui/windowplacement.h"

#include "testroot.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

namespace
{

// A design size of 745 by 467 with the pane values 156 and 121, which the expected pane sizes in
// firstStartPlacement_data scale from.
const TWindowDesign Design{QSize(745, 467), 156, 121};

// The stored bounds as a QRect, ignoring the maximized flag.
QRect Bounds(const TWindowPlacement &p)
{
    return {p.left, p.top, p.width, p.height};
}

// The available area of the primary screen, the same input the first-start placement gets.
QRect Primary()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void saveAndRestore();
    void zeroLeftIsRestored();
    void maximizedWindowStoresNormalBounds();
    void absentWindow();
    void firstStartPlacement_data();
    void firstStartPlacement();
    void keptOnScreen_data();
    void keptOnScreen();
    void mainWindowFirstStart();
    void mainWindowStoredPlacement_data();
    void mainWindowStoredPlacement();
};

// Saving writes the five keys in this order. Restoring onto another widget gives the same
// geometry, not maximized.
void TestWindowPlacement::saveAndRestore()
{
    TTestRoot root;
    TFEConfig config;
    config.LoadSettings();
    QWidget source;
    source.setGeometry(40, 50, 320, 240);
    SaveWindowPlacement(config, "Main", &source);
    const TIniFile onDisk(root.File("qmtFE.ini"));
    QCOMPARE(onDisk.ReadSectionValues("Main"),
             QStringList({"Left=40", "Top=50", "Width=320", "Height=240", "Maximized=0"}));

    QWidget target;
    target.setGeometry(1, 1, 100, 100);
    RestoreWindowPlacement(config, "Main", &target);
    QCOMPARE(target.geometry(), QRect(40, 50, 320, 240));
    QVERIFY(!target.isMaximized());
}

// Left=0 must be taken as a real position. With Maximized=1, the stored bounds become the normal
// geometry behind the maximized window.
void TestWindowPlacement::zeroLeftIsRestored()
{
    TTestRoot root;
    WriteAll(root.File("qmtFE.ini"),
             "[Main]\nLeft=0\nTop=50\nWidth=320\nHeight=240\nMaximized=1\n");
    TFEConfig config;
    config.LoadSettings();
    QWidget w;
    w.setGeometry(7, 8, 200, 150);
    RestoreWindowPlacement(config, "Main", &w);
    QCOMPARE(w.normalGeometry(), QRect(0, 50, 320, 240));
    QVERIFY(w.isMaximized());
}

// While maximized, PlacementOf reports the normal bounds with the flag set, so a later restore can
// return to them.
void TestWindowPlacement::maximizedWindowStoresNormalBounds()
{
    TTestRoot root;
    TFEConfig config;
    config.LoadSettings();
    QWidget w;
    w.setGeometry(30, 40, 300, 200);
    w.showMaximized();
    QVERIFY(w.isMaximized());
    const TWindowPlacement p = PlacementOf(&w);
    QVERIFY(p.maximized);
    QCOMPARE(QRect(p.left, p.top, p.width, p.height), w.normalGeometry());
    SaveWindowPlacement(config, "Main", &w);
    QCOMPARE(TIniFile(root.File("qmtFE.ini")).ReadInteger("Main", "Maximized", 0), 1);
}

// A null widget makes both calls do nothing, and no section is written.
void TestWindowPlacement::absentWindow()
{
    TTestRoot root;
    TFEConfig config;
    config.LoadSettings();
    SaveWindowPlacement(config, "LocalVars", nullptr);
    RestoreWindowPlacement(config, "LocalVars", nullptr);
    QVERIFY(!TIniFile(root.File("qmtFE.ini")).SectionExists("LocalVars"));
}

// The expected window is four fifths of the available area, grown to the design size where that is
// smaller, kept within the screen and centred on it. Nav width is 156 times the window width over
// 745, and output height is 121 times its height over 467, both rounded down. On 1920x1080 that
// gives 1536x864 at (192, 108), with 1536*156/745 = 321 and 864*121/467 = 223.
void TestWindowPlacement::firstStartPlacement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<int>("navWidth");
    QTest::addColumn<int>("outputHeight");
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QRect(192, 108, 1536, 864) << 321
                               << 223;
    QTest::newRow("1280x800") << QRect(0, 0, 1280, 800) << QRect(128, 80, 1024, 640) << 214 << 165;
    // A panel on top and a second screen's origin: the window is centred on what is left.
    QTest::newRow("panel, right screen")
        << QRect(1920, 32, 1920, 1048) << QRect(2112, 137, 1536, 838) << 321 << 217;
    // Four fifths of a small screen would be less than the design, which still fits.
    QTest::newRow("800x600") << QRect(0, 0, 800, 600) << QRect(27, 60, 745, 480) << 156 << 124;
    // A screen smaller than the design gives the window the whole area, 640x400 at the origin, and
    // the panes still scale: 640*156/745 = 134.
    QTest::newRow("smaller than the design")
        << QRect(0, 0, 640, 400) << QRect(0, 0, 640, 400) << 134 << 103;
}

void TestWindowPlacement::firstStartPlacement()
{
    QFETCH(QRect, available);
    QFETCH(QRect, window);
    QFETCH(int, navWidth);
    QFETCH(int, outputHeight);
    const TFirstPlacement first = FirstStartPlacement(available, Design);
    QCOMPARE(Bounds(first.window), window);
    QVERIFY(!first.window.maximized);
    QCOMPARE(first.navWidth, navWidth);
    QCOMPARE(first.outputHeight, outputHeight);
}

// A placement is kept while enough of it shows on any screen. Otherwise it is centred on the
// primary's available area, at (960 - 400, 556 - 300) = (560, 256) for 800x600, and clipped to
// that area when larger. A 5-pixel sliver is not enough, but a 100x100 corner is.
void TestWindowPlacement::keptOnScreen_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");
    // Two screens side by side; the primary one is the left one, with a panel on top.
    QTest::newRow("on the primary") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
    QTest::newRow("on the second") << QRect(2000, 50, 800, 600) << QRect(2000, 50, 800, 600);
    QTest::newRow("across both") << QRect(1500, 50, 800, 600) << QRect(1500, 50, 800, 600);
    QTest::newRow("mostly off, a corner seen")
        << QRect(-700, -500, 800, 600) << QRect(-700, -500, 800, 600);
    QTest::newRow("left of every screen") << QRect(-1280, 0, 800, 600) << QRect(560, 256, 800, 600);
    QTest::newRow("below every screen") << QRect(100, 1200, 800, 600) << QRect(560, 256, 800, 600);
    QTest::newRow("a sliver seen") << QRect(-795, 300, 800, 600) << QRect(560, 256, 800, 600);
    QTest::newRow("off and larger than the primary")
        << QRect(5000, 0, 2500, 1400) << QRect(0, 32, 1920, 1048);
}

void TestWindowPlacement::keptOnScreen()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    const QRect primary(0, 32, 1920, 1048);
    const QList<QRect> screens{primary, QRect(1920, 0, 1920, 1080)};
    // Each case runs both unmaximized and maximized, and the flag must pass through unchanged.
    for (const bool maximized : {false, true}) {
        const TWindowPlacement p{stored.left(), stored.top(), stored.width(), stored.height(),
                                 maximized};
        const TWindowPlacement kept = KeptOnScreen(p, screens, primary);
        QCOMPARE(Bounds(kept), expected);
        QCOMPARE(kept.maximized, maximized);
    }
}

// With no Main section, the call returns true, places the widget by FirstStartPlacement on the
// primary screen and stores the pane sizes in the config.
void TestWindowPlacement::mainWindowFirstStart()
{
    TTestRoot root;
    TFEConfig config;
    config.LoadSettings();
    QWidget w;
    w.resize(Design.size);
    QVERIFY(RestoreMainWindowPlacement(config, "Main", &w, Design));
    const TFirstPlacement first = FirstStartPlacement(Primary(), Design);
    QCOMPARE(w.geometry(), Bounds(first.window));
    // Checks that the placement really moved the widget off the design size it was given.
    QVERIFY(w.size() != Design.size);
    QVERIFY(!w.isMaximized());
    QCOMPARE(config.projectNavWidth, first.navWidth);
    QCOMPARE(config.outputPageHeight, first.outputHeight);
}

void TestWindowPlacement::mainWindowStoredPlacement_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("offScreen");
    QTest::newRow("normal") << QRect(30, 40, 500, 300) << false << false;
    QTest::newRow("at the origin") << QRect(0, 0, 500, 300) << false << false;
    QTest::newRow("maximized") << QRect(30, 40, 500, 300) << true << false;
    QTest::newRow("off the screen") << QRect(-3000, 40, 500, 300) << false << true;
    QTest::newRow("off the screen, maximized") << QRect(40, 9000, 500, 300) << true << true;
}

// A stored placement makes the call return false and leaves the stored pane sizes alone.
void TestWindowPlacement::mainWindowStoredPlacement()
{
    QFETCH(QRect, stored);
    QFETCH(bool, maximized);
    QFETCH(bool, offScreen);
    TTestRoot root;
    TFEConfig config;
    config.LoadSettings();
    config.SaveWindowPlacement(
        "Main", {stored.left(), stored.top(), stored.width(), stored.height(), maximized});
    const int navWidth = config.projectNavWidth;
    QWidget w;
    w.resize(Design.size);
    QVERIFY(!RestoreMainWindowPlacement(config, "Main", &w, Design));
    QCOMPARE(w.isMaximized(), maximized);
    const QRect primary = Primary();
    // QRect::center() rounds down from left + width - 1, so a 1920-wide area at 0 gives 959. The
    // +1 restores the middle: 959 - 250 + 1 = 710 for a 500-wide window.
    const QRect expected = offScreen ? QRect(primary.center().x() - stored.width() / 2 + 1,
                                             primary.center().y() - stored.height() / 2 + 1,
                                             stored.width(), stored.height())
                                     : stored;
    QCOMPARE(w.normalGeometry(), expected);
    // An off-screen placement must end up wholly on the primary screen.
    QVERIFY(primary.contains(w.normalGeometry()) || !offScreen);
    QCOMPARE(config.projectNavWidth, navWidth); // the stored pane sizes stay
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
