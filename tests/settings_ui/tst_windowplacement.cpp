// Tests of moving window placements between real widgets and qmtFE.ini.
#include "settings/ui/windowplacement.h"

#include "testroot.h"

#include <QWidget>
#include <QtTest>

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void saveAndRestore();
    void zeroLeftKeepsDesignedBounds();
    void maximizedWindowStoresNormalBounds();
    void absentWindow();
};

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

void TestWindowPlacement::zeroLeftKeepsDesignedBounds()
{
    TTestRoot root;
    WriteAll(root.File("qmtFE.ini"),
             "[Main]\nLeft=0\nTop=50\nWidth=320\nHeight=240\nMaximized=1\n");
    TFEConfig config;
    config.LoadSettings();
    QWidget w;
    w.setGeometry(7, 8, 200, 150);
    RestoreWindowPlacement(config, "Main", &w);
    QCOMPARE(w.geometry(), QRect(7, 8, 200, 150));
    QVERIFY(w.isMaximized());
}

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

void TestWindowPlacement::absentWindow()
{
    TTestRoot root;
    TFEConfig config;
    config.LoadSettings();
    SaveWindowPlacement(config, "LocalVars", nullptr);
    RestoreWindowPlacement(config, "LocalVars", nullptr);
    QVERIFY(!TIniFile(root.File("qmtFE.ini")).SectionExists("LocalVars"));
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
