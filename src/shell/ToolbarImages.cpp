#include "ToolbarImages.h"

#include <QPainter>
#include <QPixmap>

namespace kestrum {
namespace {

// A 32 x 32 image drawn on a transparent ground.
template <typename Draw> QIcon drawnImage(Draw draw) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  p.end();
  return QIcon(pixmap);
}

// A plug with a coloured lamp: green when connected, red with a gap when not.
QIcon connectionImage(bool online) {
  return drawnImage([online](QPainter &p) {
    p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
    if (online) {
      p.drawLine(3, 16, 29, 16);
    } else {
      p.drawLine(3, 16, 11, 16);
      p.drawLine(21, 16, 29, 16);
    }
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(online ? QColor(40, 170, 60) : QColor(210, 50, 40));
    p.drawEllipse(QPointF(16, 16), 7, 7);
  });
}

// A play triangle with a small mark in the corner, for the run variants.
QIcon runImage(QColor mark) {
  return drawnImage([mark](QPainter &p) {
    p.setPen(QPen(QColor(20, 90, 30), 1.5));
    p.setBrush(QColor(50, 160, 70));
    const QPointF triangle[] = {{6, 5}, {24, 16}, {6, 27}};
    p.drawPolygon(triangle, 3);
    if (mark.isValid()) {
      p.setPen(QPen(mark.darker(), 1.5));
      p.setBrush(mark);
      p.drawEllipse(QPointF(25, 25), 5.5, 5.5);
    }
  });
}

// A red square: stop the run.
QIcon stopImage() {
  return drawnImage([](QPainter &p) {
    p.setPen(QPen(QColor(140, 30, 25), 1.5));
    p.setBrush(QColor(210, 50, 40));
    p.drawRoundedRect(QRectF(7, 7, 18, 18), 2, 2);
  });
}

// A sheet of paper with its top right corner folded.
void drawPage(QPainter &p, const QRectF &r) {
  const qreal fold = r.width() * 0.3;
  const QPointF outline[] = {r.topLeft(),
                             {r.right() - fold, r.top()},
                             {r.right(), r.top() + fold},
                             r.bottomRight(),
                             r.bottomLeft()};
  p.setPen(QPen(QColor(90, 90, 90), 1.2));
  p.setBrush(QColor(252, 252, 252));
  p.drawPolygon(outline, 5);
  const QPointF corner[] = {
      {r.right() - fold, r.top()}, {r.right() - fold, r.top() + fold}, {r.right(), r.top() + fold}};
  p.setBrush(QColor(215, 215, 215));
  p.drawPolygon(corner, 3);
}

// A blank page: a new profile.
QIcon newImage() {
  return drawnImage([](QPainter &p) { drawPage(p, QRectF(7.5, 3.5, 17, 25)); });
}

// An open folder: open a profile.
QIcon openImage() {
  return drawnImage([](QPainter &p) {
    p.setPen(QPen(QColor(150, 110, 20), 1.2));
    p.setBrush(QColor(230, 185, 70));
    const QPointF back[] = {{3.5, 8.5}, {11.5, 8.5},  {14, 11},
                            {26.5, 11}, {26.5, 25.5}, {3.5, 25.5}};
    p.drawPolygon(back, 6);
    p.setBrush(QColor(250, 215, 110));
    const QPointF front[] = {{8, 15.5}, {30, 15.5}, {26.5, 25.5}, {3.5, 25.5}};
    p.drawPolygon(front, 4);
  });
}

// A diskette: save the profile.
QIcon saveImage() {
  return drawnImage([](QPainter &p) {
    p.setPen(QPen(QColor(30, 50, 100), 1.2));
    p.setBrush(QColor(60, 100, 180));
    p.drawRoundedRect(QRectF(4.5, 4.5, 23, 23), 2, 2);
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(9.5, 4.5, 13, 9)); // the label
    p.setBrush(QColor(190, 195, 205));
    p.drawRect(QRectF(10.5, 19.5, 11, 8)); // the shutter
  });
}

// A page under a magnifying glass: see the report.
QIcon seeImage() {
  return drawnImage([](QPainter &p) {
    drawPage(p, QRectF(4.5, 2.5, 16, 22));
    p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 22), QPointF(28.5, 28.5));
    p.setPen(QPen(QColor(60, 60, 60), 1.8));
    p.setBrush(QColor(200, 225, 250, 200));
    p.drawEllipse(QPointF(18, 18), 6, 6);
  });
}

} // namespace

// Every image is drawn here: the style's standard icons would cost a search
// of the icon theme's folders at each start, for four buttons.
QHash<QString, QIcon> ToolbarImageList() {
  QHash<QString, QIcon> images;
  images.insert(QStringLiteral("New"), newImage());
  images.insert(QStringLiteral("Open"), openImage());
  images.insert(QStringLiteral("Save"), saveImage());
  images.insert(QStringLiteral("Run"), runImage(QColor()));
  images.insert(QStringLiteral("RunAndSee"), runImage(QColor(70, 130, 220)));
  images.insert(QStringLiteral("RunAndSettings"), runImage(QColor(230, 170, 30)));
  images.insert(QStringLiteral("Stop"), stopImage());
  images.insert(QStringLiteral("See"), seeImage());
  images.insert(QStringLiteral("ConYes"), connectionImage(true));
  images.insert(QStringLiteral("ConNo"), connectionImage(false));
  return images;
}

} // namespace kestrum
