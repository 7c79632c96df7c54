/*
 * Drives a gauge through scripted setter calls and compares its limits, position and percentage,
 * then checks how often the widget asks to repaint and which pixels it draws. Qt Test runs a slot
 * ending in _data first and repeats its partner once per row, with QFETCH reading the columns by
 * name. The script rows go through Apply to a bare gauge, while the other tests work on the gauge
 * inside a widget. Every test builds its own objects, so none depends on what ran before.
 */
#include <QImage>
#include <QTest>

#include "gauge_widget.h"
#include "gui_fixture.h"

// The gauge contract the downloads build their byte counts on, and the
// widget that draws it.
class GaugeTest : public QObject {
    Q_OBJECT
private slots:
    void contract_data();
    void contract();
    void constructionIgnoresAZeroMaximum();
    void repaintsOnlyWhenThePercentageChanges();
    void drawsTheBarAndItsPercentage_data();
    void drawsTheBarAndItsPercentage();
};

namespace {

// One step of a script: "max N", "min N", "pos N".
void Apply(quav::Gauge& gauge, const QString& step)
{
    // A step needs exactly one space between its two words, since parts[1] is read unchecked. A
    // first word other than max or min moves the position, and a number toInt() cannot read
    // becomes 0.
    const QStringList parts = step.split(QLatin1Char(' '));
    const int value = parts[1].toInt();
    if (parts[0] == QLatin1String("max"))
        gauge.SetMaxValue(value);
    else if (parts[0] == QLatin1String("min"))
        gauge.SetMinValue(value);
    else
        gauge.SetProgress(value);
}

}  // namespace

void GaugeTest::contract_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("percent");
    QTest::newRow("fresh") << QStringList{} << 100 << 0 << 0;
    QTest::newRow("above the maximum is held") << QStringList{"max 9", "pos 10"} << 9 << 9 << 100;
    QTest::newRow("below the minimum is held") << QStringList{"pos -4"} << 100 << 0 << 0;
    // 100 * 100 / 512 is 19.5, cut to 19, so both the old maximum and the position survive the 0.
    QTest::newRow("a maximum of 0 is ignored") << QStringList{"max 512", "pos 100", "max 0"} << 512 << 100 << 19;
    QTest::newRow("lowering the maximum lowers the position")
        << QStringList{"max 1000", "pos 900", "max 128"} << 128 << 128 << 100;
    QTest::newRow("fractions are dropped") << QStringList{"max 3", "pos 2"} << 3 << 2 << 66;
    QTest::newRow("countdown step") << QStringList{"pos 0", "max 5", "pos 1"} << 5 << 1 << 20;
    // The position times 100 is far beyond a 32-bit int, and the true 99.99... must be cut to 99,
    // not rounded to 100.
    QTest::newRow("no overflow near 2 GiB")
        << QStringList{"max 2147483647", "pos 2147483646"} << 2147483647 << 2147483646 << 99;
    // A new maximum keeps a position within it: the next download starts there.
    QTest::newRow("position carries into the next maximum")
        << QStringList{"max 5", "pos 5", "max 2500"} << 2500 << 5 << 0;
}

void GaugeTest::contract()
{
    QFETCH(QStringList, steps);
    QFETCH(int, max);
    QFETCH(int, progress);
    QFETCH(int, percent);
    // The zero maximum passed here is ignored too, which is why the "fresh" row expects 100.
    quav::Gauge gauge(0, 0, 0);
    for (const QString& step : steps)
        Apply(gauge, step);
    QCOMPARE(gauge.MinValue(), 0);
    QCOMPARE(gauge.MaxValue(), max);
    QCOMPARE(gauge.Progress(), progress);
    QCOMPARE(gauge.Percent(), percent);
}

void GaugeTest::constructionIgnoresAZeroMaximum()
{
    // Declared before the window so that it is destroyed after it.
    quav::window::ProgressModel model(0, 0, 0);
    ProgressWindow window(nullptr, model);
    const quav::Gauge& gauge = window.gaugeWidget->gauge();
    QCOMPARE(gauge.MaxValue(), 100);
    QCOMPARE(gauge.Progress(), 0);
    QCOMPARE(gauge.ForeColor(), quav::GaugeColor::Blue);
}

void GaugeTest::repaintsOnlyWhenThePercentageChanges()
{
    GaugeWidget widget;
    quav::Gauge& gauge = widget.gauge();
    int expected = widget.repaintRequests();
    gauge.SetMaxValue(1000);
    // The position is 0 % of either maximum, yet a new maximum costs one repaint, as the new
    // colour does below.
    QCOMPARE(widget.repaintRequests(), ++expected);
    gauge.SetProgress(5);  // still 0 %
    gauge.SetProgress(9);
    QCOMPARE(widget.repaintRequests(), expected);
    gauge.SetProgress(10);  // 1 %
    QCOMPARE(widget.repaintRequests(), ++expected);
    gauge.SetForeColor(quav::GaugeColor::Red);
    QCOMPARE(widget.repaintRequests(), ++expected);

    // A whole send of 100 000 bytes in 512-byte steps asks for at most 101.
    gauge.SetProgress(0);
    gauge.SetMaxValue(100000);
    // Read after both resets, so that their own repaints are not counted.
    const int before = widget.repaintRequests();
    // This makes 196 calls; the last asks for 100353 and is held at 100000. Only the values 0 to
    // 100 can appear, hence the bound of 101.
    for (int sent = 512; sent < 100000 + 512; sent += 512)
        gauge.SetProgress(sent + 1);
    QVERIFY(widget.repaintRequests() - before <= 101);
}

void GaugeTest::drawsTheBarAndItsPercentage_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("progress");
    QTest::addColumn<bool>("textOverBar");
    QTest::addColumn<bool>("textOverWhite");
    // 50 % fills 331 of 662 columns, which ends the bar inside the scanned columns 250 to 411. 90
    // % fills 595 and covers them all; 0 % covers none.
    QTest::newRow("blue, text across the bar's end") << int(quav::GaugeColor::Blue) << 50 << true << true;
    QTest::newRow("red, text on the bar") << int(quav::GaugeColor::Red) << 90 << true << false;
    QTest::newRow("empty, text on white") << int(quav::GaugeColor::Blue) << 0 << false << true;
}

void GaugeTest::drawsTheBarAndItsPercentage()
{
    QFETCH(int, color);
    QFETCH(int, progress);
    QFETCH(bool, textOverBar);
    QFETCH(bool, textOverWhite);
    GaugeWidget widget;
    QFont font = widget.font();
    // The scan below looks for exact colours, so the glyphs must be large enough to have solid
    // pixels inside their smoothed edges.
    font.setPixelSize(40);
    widget.setFont(font);
    widget.resize(662, 67);
    quav::Gauge& gauge = widget.gauge();
    gauge.SetForeColor(static_cast<quav::GaugeColor>(color));
    gauge.SetProgress(progress);
    const QImage image = widget.grab().toImage();

    const QColor fore = GaugeQColor(gauge.ForeColor());
    const int filled = 662 * progress / 100;
    if (filled > 0)
        QCOMPARE(image.pixelColor(2, 2), fore);
    // Column 660 must lie beyond the bar, so a row with a progress of 100 would fail here.
    QCOMPARE(image.pixelColor(660, 64), QColor(Qt::white));

    // Each part of the text shows in the inverse of the colour beneath it.
    const QColor inverseFore(255 - fore.red(), 255 - fore.green(), 255 - fore.blue());
    bool seenOverBar = false;
    bool seenOverWhite = false;
    for (int y = 10; y < 57; ++y)
        for (int x = 250; x < 412; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (x < filled && pixel == inverseFore)
                seenOverBar = true;
            if (x >= filled && pixel == QColor(Qt::black))
                seenOverWhite = true;
        }
    QCOMPARE(seenOverBar, textOverBar);
    QCOMPARE(seenOverWhite, textOverWhite);
}

// Supplies main() with the QApplication that widgets need. The .moc include has to follow because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(GaugeTest)
#include "gauge_test.moc"
