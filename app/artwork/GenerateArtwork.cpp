// Draws the pictures of the windows into files at build time (PNG for the Qt windows, raw pixels
// and an icon for the Win32 windows): the open folder holding a
// document (Image1, Image3), the folder with a magnifier (SbRechercherSource) and the frames of
// the file-copy animation (Animate1), a document flying from one folder to another.
//
// The artwork is ours, drawn by code, so that the build needs no picture from anywhere else.
// Usage: classement-artwork OUTPUT_FOLDER
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QList>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr int kAnimationFrames = 31;
constexpr int kAnimationWidth = 272;
constexpr int kAnimationHeight = 60;

const QColor kOutline(90, 70, 20);
const QColor kFolderBack(222, 176, 64);
const QColor kFolderFront(250, 214, 110);
const QColor kPaper(255, 255, 255);
const QColor kPaperEdge(110, 110, 110);
const QColor kInk(60, 90, 170);

QImage Transparent(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// A sheet of paper with a folded corner and a few lines of text.
void DrawDocument(QPainter& p, const QRectF& r) {
  const qreal fold = r.width() * 0.3;
  QPolygonF sheet;
  sheet << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold)
        << r.bottomRight() << r.bottomLeft();
  p.setPen(QPen(kPaperEdge, 1));
  p.setBrush(kPaper);
  p.drawPolygon(sheet);
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
  p.setPen(QPen(kInk, 1));
  for (qreal y = r.top() + fold + 2; y < r.bottom() - 2; y += 3) {
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 3, y));
  }
}

// The back of a folder with its tab.
void DrawFolderBack(QPainter& p, const QRectF& r) {
  QPolygonF back;
  const qreal tab = r.height() * 0.18;
  back << QPointF(r.left(), r.top() + tab) << QPointF(r.left() + r.width() * 0.08, r.top())
       << QPointF(r.left() + r.width() * 0.4, r.top())
       << QPointF(r.left() + r.width() * 0.47, r.top() + tab) << QPointF(r.right(), r.top() + tab)
       << r.bottomRight() << r.bottomLeft();
  p.setPen(QPen(kOutline, 1));
  p.setBrush(kFolderBack);
  p.drawPolygon(back);
}

// The front flap of an open folder, tilted forward.
void DrawFolderFront(QPainter& p, const QRectF& r) {
  QPolygonF front;
  const qreal lean = r.width() * 0.12;
  front << QPointF(r.left() + lean, r.top() + r.height() * 0.38)
        << QPointF(r.right(), r.top() + r.height() * 0.38) << QPointF(r.right() - lean, r.bottom())
        << r.bottomLeft();
  p.setPen(QPen(kOutline, 1));
  p.setBrush(kFolderFront);
  p.drawPolygon(front);
}

void DrawOpenFolderWithDocument(QPainter& p, const QRectF& r) {
  DrawFolderBack(p, r);
  DrawDocument(p, QRectF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.05,
                         r.width() * 0.45, r.height() * 0.6));
  DrawFolderFront(p, r);
}

QImage FolderPicture() {
  QImage image = Transparent(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DrawOpenFolderWithDocument(p, QRectF(1.5, 4.5, 29, 24));
  return image;
}

QImage FolderSearchPicture() {
  QImage image = Transparent(48, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DrawOpenFolderWithDocument(p, QRectF(1.5, 4.5, 29, 24));
  // The magnifier: a lens over the right half and its handle going down to the right.
  p.setPen(QPen(QColor(50, 50, 50), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(38, 20), QPointF(45, 28));
  p.setPen(QPen(QColor(50, 50, 50), 2));
  p.setBrush(QColor(200, 230, 255, 170));
  p.drawEllipse(QPointF(32, 14), 8, 8);
  p.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
  p.drawArc(QRectF(27, 9, 10, 10), 100 * 16, 70 * 16);
  return image;
}

// One frame strip: the frames side by side, left to right.
QImage AnimationStrip() {
  QImage strip = Transparent(kAnimationWidth * kAnimationFrames, kAnimationHeight);
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF from_folder(16, 18, 44, 36);
  const QRectF to_folder(kAnimationWidth - 60, 18, 44, 36);
  for (int frame = 0; frame < kAnimationFrames; ++frame) {
    p.save();
    p.translate(frame * kAnimationWidth, 0);
    p.setClipRect(0, 0, kAnimationWidth, kAnimationHeight);
    DrawFolderBack(p, from_folder);
    DrawFolderFront(p, from_folder);
    DrawFolderBack(p, to_folder);
    DrawFolderFront(p, to_folder);
    // The document rises from the first folder, flies along an arc and drops into the second;
    // the first and last frames show it inside a folder.
    const qreal t = static_cast<qreal>(frame) / (kAnimationFrames - 1);
    const qreal x0 = from_folder.center().x();
    const qreal x1 = to_folder.center().x();
    const qreal x = x0 + (x1 - x0) * t;
    const qreal y = 30 - 26 * std::sin(t * std::numbers::pi);
    const qreal tilt = -25 + 50 * t;
    p.translate(x, y);
    p.rotate(tilt);
    DrawDocument(p, QRectF(-8, -10, 16, 20));
    p.restore();
  }
  return strip;
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "classement-artwork: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  return true;
}

void AppendLittleEndian(QByteArray& bytes, quint32 value, int size) {
  for (int i = 0; i < size; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The picture as a PNG file for the Qt windows, and as raw pixels for the Win32 windows: "CLSA",
// the width and the height (32-bit little-endian), then the rows from the top, each pixel blue,
// green, red, alpha with the colours premultiplied by alpha, as the system's alpha blending takes
// them.
bool Save(const QImage& image, const QString& folder, const char* name) {
  const QString path = folder + "/" + name;
  if (!image.save(path + ".png", "PNG")) {
    std::fprintf(stderr, "classement-artwork: cannot write %s.png\n", path.toLocal8Bit().constData());
    return false;
  }
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QByteArray raw("CLSA");
  AppendLittleEndian(raw, static_cast<quint32>(pixels.width()), 4);
  AppendLittleEndian(raw, static_cast<quint32>(pixels.height()), 4);
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      raw.append(static_cast<char>(qBlue(row[x])));
      raw.append(static_cast<char>(qGreen(row[x])));
      raw.append(static_cast<char>(qRed(row[x])));
      raw.append(static_cast<char>(qAlpha(row[x])));
    }
  }
  return WriteBytes(path + ".bgra", raw);
}

// The program's icon: the folder picture at the sizes Windows shows, each stored as PNG data in
// one .ico file.
bool SaveIcon(const QImage& picture, const QString& path) {
  const int sizes[] = {16, 24, 32, 48, 256};
  QList<QByteArray> images;
  for (int size : sizes) {
    QImage scaled(size, size, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    QPainter p(&scaled);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, size, size), picture);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "PNG");
    images.append(png);
  }
  QByteArray icon;
  AppendLittleEndian(icon, 0, 2);  // reserved
  AppendLittleEndian(icon, 1, 2);  // an icon
  AppendLittleEndian(icon, static_cast<quint32>(images.size()), 2);
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (qsizetype i = 0; i < images.size(); ++i) {
    const int size = sizes[i];
    AppendLittleEndian(icon, size >= 256 ? 0 : static_cast<quint32>(size), 1);  // 0 stands for 256
    AppendLittleEndian(icon, size >= 256 ? 0 : static_cast<quint32>(size), 1);
    AppendLittleEndian(icon, 0, 1);   // no palette
    AppendLittleEndian(icon, 0, 1);   // reserved
    AppendLittleEndian(icon, 1, 2);   // planes
    AppendLittleEndian(icon, 32, 2);  // bits a pixel
    AppendLittleEndian(icon, static_cast<quint32>(images[i].size()), 4);
    AppendLittleEndian(icon, offset, 4);
    offset += static_cast<quint32>(images[i].size());
  }
  for (const QByteArray& image : images) icon.append(image);
  return WriteBytes(path, icon);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: classement-artwork OUTPUT_FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const bool ok = Save(FolderPicture(), folder, "folder") &&
                  Save(FolderSearchPicture(), folder, "folder-search") &&
                  Save(AnimationStrip(), folder, "filecopy") &&
                  SaveIcon(FolderPicture(), folder + "/classement.ico");
  return ok ? 0 : 1;
}
