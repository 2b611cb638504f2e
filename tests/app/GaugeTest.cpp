// Gauge1: the percentage it shows, the clamping of its position and maximum, when it repaints and
// what it paints.
#include <QtTest>
#include <algorithm>
#include <climits>
#include <cmath>

#include "app/qt/Gauge.h"
#include "app/qt/Look.h"

using classement::Gauge;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false lets the event go on to the widget; true would stop the gauge from painting.
    return false;
  }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot named with _data supplies the rows for the
// test of the same name.
class GaugeTest : public QObject {
  Q_OBJECT

 private slots:
  void Percentage_data();
  void Percentage();
  void PositionIsClamped_data();
  void PositionIsClamped();
  void RepaintsOnlyWhenTheWholePercentageChanges_data();
  void RepaintsOnlyWhenTheWholePercentageChanges();
  void PaintsTheShareDoneInSkyBlue();
  void TextReadsOverBothParts_data();
  void TextReadsOverBothParts();
};

void GaugeTest::Percentage_data() {
  QTest::addColumn<qlonglong>("position");
  QTest::addColumn<qlonglong>("maximum");
  QTest::addColumn<int>("percent");
  QTest::newRow("at creation") << 70LL << 100LL << 70;
  QTest::newRow("nothing done") << 0LL << 800LL << 0;
  // 2 of 3 is 66.67%, and the fraction is dropped.
  QTest::newRow("integer part, not rounded") << 2LL << 3LL << 66;
  QTest::newRow("one third") << 1LL << 3LL << 33;
  // 7 of 800 is 0.875% and still shows 0; the next row, 8 of 800, is exactly 1%.
  QTest::newRow("just below one percent") << 7LL << 800LL << 0;
  QTest::newRow("one percent") << 8LL << 800LL << 1;
  QTest::newRow("last row") << 800LL << 800LL << 100;
  // There is nothing to divide by here, and the expected answer is 0.
  QTest::newRow("maximum zero") << 0LL << 0LL << 0;
  QTest::newRow("single row") << 1LL << 1LL << 100;
  // Multiplying this position by 100 would not fit in 64 bits. LLONG_MAX is odd, so its integer
  // half lies just under 50% and gives 49.
  QTest::newRow("huge counts do not overflow") << LLONG_MAX / 2 << LLONG_MAX << 49;
  QTest::newRow("huge maximum, small position") << 1LL << LLONG_MAX << 0;
}

void GaugeTest::Percentage() {
  QFETCH(qlonglong, position);
  QFETCH(qlonglong, maximum);
  QFETCH(int, percent);
  QCOMPARE(Gauge::PercentageOf(position, maximum), percent);
  Gauge gauge;
  // The maximum goes first, because a position is clamped to the maximum in force when it is set.
  gauge.SetMaximum(maximum);
  gauge.SetPosition(position);
  QCOMPARE(gauge.Percentage(), percent);
}

void GaugeTest::PositionIsClamped_data() {
  QTest::addColumn<qlonglong>("maximum");
  QTest::addColumn<qlonglong>("position");
  QTest::addColumn<qlonglong>("new_maximum");  // -1: unchanged
  QTest::addColumn<qlonglong>("expected_position");
  QTest::addColumn<int>("percent");
  QTest::newRow("above the maximum") << 10LL << 15LL << -1LL << 10LL << 100;
  QTest::newRow("below zero") << 10LL << -3LL << -1LL << 0LL << 0;
  QTest::newRow("a lower maximum lowers the position") << 100LL << 70LL << 50LL << 50LL << 100;
  // The position stays at 70, so only the share changes: 70 of 200 is 35%.
  QTest::newRow("a higher maximum keeps it") << 100LL << 70LL << 200LL << 70LL << 35;
  QTest::newRow("maximum zero") << 100LL << 70LL << 0LL << 0LL << 0;
  QTest::newRow("negative maximum counts as zero") << 100LL << 70LL << -5LL << 0LL << 0;
}

void GaugeTest::PositionIsClamped() {
  QFETCH(qlonglong, maximum);
  QFETCH(qlonglong, position);
  QFETCH(qlonglong, new_maximum);
  QFETCH(qlonglong, expected_position);
  QFETCH(int, percent);
  Gauge gauge;
  gauge.SetMaximum(maximum);
  gauge.SetPosition(position);
  // As -1 means that the maximum is left alone, the row for a negative maximum uses -5.
  if (new_maximum != -1) gauge.SetMaximum(new_maximum);
  QCOMPARE(gauge.Position(), expected_position);
  QCOMPARE(gauge.Percentage(), percent);
}

void GaugeTest::RepaintsOnlyWhenTheWholePercentageChanges_data() {
  QTest::addColumn<qlonglong>("maximum");
  QTest::addColumn<qlonglong>("from");
  QTest::addColumn<qlonglong>("to");
  QTest::addColumn<bool>("repaints");
  // 0.125% and 0.875% both show as 0, so there is nothing new to paint.
  QTest::newRow("0% to 0%") << 800LL << 1LL << 7LL << false;
  QTest::newRow("0% to 1%") << 800LL << 7LL << 8LL << true;
  QTest::newRow("same position") << 100LL << 50LL << 50LL << false;
  QTest::newRow("one row of three") << 3LL << 1LL << 2LL << true;
  // 20 is clamped to 10, where the gauge already stands, so it stays at 100%.
  QTest::newRow("clamped, already full") << 10LL << 10LL << 20LL << false;
  QTest::newRow("back to zero") << 10LL << 5LL << 0LL << true;
}

void GaugeTest::RepaintsOnlyWhenTheWholePercentageChanges() {
  QFETCH(qlonglong, maximum);
  QFETCH(qlonglong, from);
  QFETCH(qlonglong, to);
  QFETCH(bool, repaints);
  Gauge gauge;
  gauge.resize(366, 25);
  gauge.SetMaximum(maximum);
  gauge.SetPosition(from);
  gauge.show();
  // The paints caused by showing the window must be over before the counter is installed, or they
  // would be counted as the work of SetPosition.
  QVERIFY(QTest::qWaitForWindowExposed(&gauge));
  QCoreApplication::processEvents();
  PaintCounter counter;
  gauge.installEventFilter(&counter);
  gauge.SetPosition(to);
  // The repaint happens at once, not at the next turn of the event loop.
  QCOMPARE(counter.paints > 0, repaints);
  // A repaint that was merely queued would arrive here, so the rows that expect none are checked
  // again.
  QCoreApplication::processEvents();
  QCOMPARE(counter.paints > 0, repaints);
}

void GaugeTest::PaintsTheShareDoneInSkyBlue() {
  Gauge gauge;
  gauge.resize(200, 25);
  gauge.SetMaximum(4);
  gauge.SetPosition(1);  // 25%
  const QImage image = gauge.grab().toImage();
  const int y = 2;  // above the centred text
  // 25% of 200 pixels puts the edge at x = 50. The samples at 45 and 55 lie on either side of it,
  // those at 5 and 195 near the two ends.
  QCOMPARE(image.pixelColor(5, y), QColor(166, 202, 240));
  QCOMPARE(image.pixelColor(45, y), QColor(166, 202, 240));
  QCOMPARE(image.pixelColor(55, y), classement::ButtonFaceColour());
  QCOMPARE(image.pixelColor(195, y), classement::ButtonFaceColour());
}

// The percentage in the inverse of what lies beneath it, so that it reads over both parts: over
// the unfilled part only (9%), over the fill only (60%), and cut by the fill's edge (50%).
void GaugeTest::TextReadsOverBothParts_data() {
  QTest::addColumn<int>("percent");
  QTest::addColumn<bool>("over_unfilled");
  QTest::addColumn<bool>("over_fill");
  QTest::newRow("9%") << 9 << true << false;
  QTest::newRow("60%") << 60 << false << true;
  QTest::newRow("50%, cut by the edge") << 50 << true << true;
}

// The contrast ratio of two colours as readability guidelines define it (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
  // Relative luminance: each channel is first made linear, then weighted, with green counting
  // most.
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // Lighter over darker, so the order of the arguments does not matter. Equal colours give 1;
  // white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void GaugeTest::TextReadsOverBothParts() {
  QFETCH(int, percent);
  QFETCH(bool, over_unfilled);
  QFETCH(bool, over_fill);
  const QColor face = classement::ButtonFaceColour();
  const QColor fill(166, 202, 240);
  const QColor on_face = Gauge::GaugeTextColourOver(face);
  const QColor on_fill = Gauge::GaugeTextColourOver(fill);
  // The two text colours are checked by calculation before anything is drawn; a failure prints the
  // ratio reached.
  QVERIFY2(Contrast(on_face, face) >= 4.5, qPrintable(QString::number(Contrast(on_face, face))));
  QVERIFY2(Contrast(on_fill, fill) >= 4.5, qPrintable(QString::number(Contrast(on_fill, fill))));

  Gauge gauge;
  gauge.resize(200, 25);
  gauge.SetMaximum(100);
  gauge.SetPosition(percent);
  const QImage image = gauge.grab().toImage();
  // The edge falls at 18, 120 or 100 for 9%, 60% and 50%. The window scanned below runs from x =
  // 60 to 139, so at 9% it holds no fill, at 60% the text must end before x = 120, and at 50% the
  // edge runs through the middle.
  const int edge = 200 * percent / 100;
  // Glyphs are antialiased: their cores take the text's colour, their edges a blend. A pixel counts
  // as text over a part when it lies near the colour meant for that part; no pixel may be lighter
  // than what lies beneath (the old white text).
  const auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 60;
  };
  bool seen_on_face = false, seen_on_fill = false, lighter = false;
  for (int x = 60; x < 140; ++x) {
    for (int y = 3; y < 22; ++y) {
      const QColor pixel = image.pixelColor(x, y);
      const QColor beneath = x < edge ? fill : face;
      // Each pixel is compared only with the text colour of its own side of the edge, so text
      // drawn in one colour throughout does not pass for both.
      seen_on_face |= x >= edge && near(pixel, on_face);
      seen_on_fill |= x < edge && near(pixel, on_fill);
      // The margin of 2 absorbs small rounding differences in lightness.
      lighter |= pixel.lightness() > beneath.lightness() + 2;
    }
  }
  QCOMPARE(seen_on_face, over_unfilled);
  QCOMPARE(seen_on_fill, over_fill);
  QVERIFY(!lighter);
}

QTEST_MAIN(GaugeTest)
#include "GaugeTest.moc"
