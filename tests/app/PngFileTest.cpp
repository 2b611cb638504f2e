// Our PNG writer, read back by Qt's own PNG reader: every pixel where it was, for pictures that
// compress well (runs, repeated rows), that do not (noise), and at the edges (one pixel, rows longer
// than the compressor's window, matches of the longest length).
#include <QImage>
#include <QtTest>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/PngFile.h"

namespace {

// Checks EncodePng by a round trip: a generated picture is encoded in memory, decoded by QImage
// and compared byte by byte. Each data row carries a kind, which the test's switch turns into a
// Picture through Make. Make fills rgb with three bytes per pixel, row by row without padding, and
// the comparison relies on that layout.
struct Picture {
  int width;
  int height;
  std::vector<std::uint8_t> rgb;
};

Picture Make(int width, int height, const std::function<std::uint8_t(int x, int y, int channel)>& pixel) {
  Picture picture{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) picture.rgb.push_back(pixel(x, y, c));
    }
  }
  return picture;
}

}  // namespace

class PngFileTest : public QObject {
  Q_OBJECT

 private slots:
  // A new row needs its own case in the test's switch, otherwise width and height stay
  // uninitialised.
  void ReadsBackEveryPixel_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("one pixel") << 0;
    QTest::newRow("a window: flat colours and a few edges") << 1;
    QTest::newRow("noise") << 2;
    QTest::newRow("rows longer than the window") << 3;
    QTest::newRow("a single colour, matches of the longest length") << 4;
  }

  void ReadsBackEveryPixel() {
    QFETCH(int, kind);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    Picture picture;
    switch (kind) {
      case 0:
        // The channels get 1, 11 and 21, so swapped channels would show even in one pixel.
        picture = Make(1, 1, [](int, int, int c) { return static_cast<std::uint8_t>(10 * c + 1); });
        break;
      case 1:
        picture = Make(603, 120, [](int x, int y, int c) {
          if (y < 57) return static_cast<std::uint8_t>(255);
          if (x > 392 && x < 489 && y > 80 && y < 100) return static_cast<std::uint8_t>(c == 2 ? 200 : 30);
          return static_cast<std::uint8_t>(240 - c * 5);
        });
        break;
      case 2:
        picture = Make(97, 33, [&random](int, int, int) { return static_cast<std::uint8_t>(random()); });
        break;
      case 3:
        // A row takes 12000 * 3 = 36000 bytes, more than deflate's 32768-byte window.
        picture = Make(12000, 4, [](int x, int y, int c) { return static_cast<std::uint8_t>((x / 7 + y + c) % 251); });
        break;
      case 4:
        picture = Make(2000, 50, [](int, int, int) { return static_cast<std::uint8_t>(128); });
        break;
    }
    const std::string file = classement::EncodePng(picture.width, picture.height, picture.rgb);
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()), "PNG");
    QVERIFY2(!image.isNull(), "Qt cannot read the file");
    QCOMPARE(image.width(), picture.width);
    QCOMPARE(image.height(), picture.height);
    // The reader picks its own pixel format; RGB888 has the same byte order as rgb.
    image = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < picture.height; ++y) {
      // QImage aligns rows to 4 bytes: at width 97, 291 bytes become 292, so rows are compared one
      // at a time.
      const auto* row = image.constScanLine(y);
      const auto* expected = picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3;
      QVERIFY2(std::equal(row, row + picture.width * 3, expected), qPrintable(QString("row %1 differs").arg(y)));
    }
    if (kind == 1 || kind == 4) {
      // Pictures of windows are small once compressed.
      QVERIFY2(file.size() * 20 < picture.rgb.size(), qPrintable(QString::number(file.size())));
    }
  }
};

QTEST_GUILESS_MAIN(PngFileTest)
#include "PngFileTest.moc"
