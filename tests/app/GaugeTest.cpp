// Gauge1: the percentage it shows, the clamping of its position and maximum, when it repaints and
// what it paints.
#include <QtTest>
#include <climits>

#include "app/Gauge.h"
#include "app/Look.h"

using classement::Gauge;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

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
};

void GaugeTest::Percentage_data() {
  QTest::addColumn<qlonglong>("position");
  QTest::addColumn<qlonglong>("maximum");
  QTest::addColumn<int>("percent");
  QTest::newRow("at creation") << 70LL << 100LL << 70;
  QTest::newRow("nothing done") << 0LL << 800LL << 0;
  QTest::newRow("integer part, not rounded") << 2LL << 3LL << 66;
  QTest::newRow("one third") << 1LL << 3LL << 33;
  QTest::newRow("just below one percent") << 7LL << 800LL << 0;
  QTest::newRow("one percent") << 8LL << 800LL << 1;
  QTest::newRow("last row") << 800LL << 800LL << 100;
  QTest::newRow("maximum zero") << 0LL << 0LL << 0;
  QTest::newRow("single row") << 1LL << 1LL << 100;
  QTest::newRow("huge counts do not overflow") << LLONG_MAX / 2 << LLONG_MAX << 49;
  QTest::newRow("huge maximum, small position") << 1LL << LLONG_MAX << 0;
}

void GaugeTest::Percentage() {
  QFETCH(qlonglong, position);
  QFETCH(qlonglong, maximum);
  QFETCH(int, percent);
  QCOMPARE(Gauge::PercentageOf(position, maximum), percent);
  Gauge gauge;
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
  if (new_maximum != -1) gauge.SetMaximum(new_maximum);
  QCOMPARE(gauge.Position(), expected_position);
  QCOMPARE(gauge.Percentage(), percent);
}

void GaugeTest::RepaintsOnlyWhenTheWholePercentageChanges_data() {
  QTest::addColumn<qlonglong>("maximum");
  QTest::addColumn<qlonglong>("from");
  QTest::addColumn<qlonglong>("to");
  QTest::addColumn<bool>("repaints");
  QTest::newRow("0% to 0%") << 800LL << 1LL << 7LL << false;
  QTest::newRow("0% to 1%") << 800LL << 7LL << 8LL << true;
  QTest::newRow("same position") << 100LL << 50LL << 50LL << false;
  QTest::newRow("one row of three") << 3LL << 1LL << 2LL << true;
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
  QVERIFY(QTest::qWaitForWindowExposed(&gauge));
  QCoreApplication::processEvents();
  PaintCounter counter;
  gauge.installEventFilter(&counter);
  gauge.SetPosition(to);
  // The repaint happens at once, not at the next turn of the event loop.
  QCOMPARE(counter.paints > 0, repaints);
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
  QCOMPARE(image.pixelColor(5, y), QColor(166, 202, 240));
  QCOMPARE(image.pixelColor(45, y), QColor(166, 202, 240));
  QCOMPARE(image.pixelColor(55, y), classement::ButtonFaceColour());
  QCOMPARE(image.pixelColor(195, y), classement::ButtonFaceColour());
  // The text "25%" in white in the middle: antialiased glyphs leave at least some pixels far
  // lighter than the button face around them.
  const int face = classement::ButtonFaceColour().lightness();
  bool white_text = false;
  for (int x = 80; x < 120 && !white_text; ++x) {
    for (int row = 5; row < 20 && !white_text; ++row) {
      const QColor pixel = image.pixelColor(x, row);
      white_text = pixel.lightness() > face && pixel.lightness() >= 250;
    }
  }
  QVERIFY(white_text);
}

QTEST_MAIN(GaugeTest)
#include "GaugeTest.moc"
