#include "windows/folder/folder_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace windows {

namespace {

const QColor kOutline(120, 90, 20);
const QColor kFolder(240, 200, 80);
const QColor kFolderBack(215, 170, 50);

QPixmap Blank()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void DrawClosed(QPainter& p)
{
    p.setPen(kOutline);
    p.setBrush(kFolderBack);
    p.drawRect(1, 3, 6, 2); // tab
    p.setBrush(kFolder);
    p.drawRect(1, 4, 13, 9);
}

// The back of an open folder: its tab and its inside.
void DrawOpenBack(QPainter& p)
{
    p.setPen(kOutline);
    p.setBrush(kFolderBack);
    p.drawRect(1, 3, 6, 2);
    p.drawRect(1, 4, 12, 9);
}

// The front leaf tilted open, its top edge at row `top`.
void DrawOpenLeaf(QPainter& p, int top)
{
    QPainterPath leaf;
    leaf.moveTo(1, 13);
    leaf.lineTo(4, top);
    leaf.lineTo(15, top);
    leaf.lineTo(12, 13);
    leaf.closeSubpath();
    p.setPen(kOutline);
    p.setBrush(kFolder);
    p.drawPath(leaf);
}

void DrawOpen(QPainter& p)
{
    DrawOpenBack(p);
    DrawOpenLeaf(p, 7);
}

} // namespace

QPixmap ClosedFolderPicture()
{
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    DrawClosed(p);
    return pixmap;
}

QPixmap OpenFolderPicture()
{
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    DrawOpen(p);
    return pixmap;
}

QPixmap CurrentFolderPicture()
{
    // An open folder with a sheet of paper standing in it.
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    DrawOpenBack(p);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 9);
    p.drawLine(6, 3, 9, 3);
    p.drawLine(6, 5, 9, 5);
    DrawOpenLeaf(p, 8);
    return pixmap;
}

QPixmap DrivePicture(platform::DriveKind kind)
{
    using platform::DriveKind;
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, kind == DriveKind::Optical);
    switch (kind) {
    case DriveKind::Disk:
        // A grey box with a green light.
        p.setPen(QColor(70, 70, 70));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(1, 5, 13, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 180, 40));
        p.drawRect(11, 9, 2, 1);
        break;
    case DriveKind::Removable:
        // A memory stick: body and plug.
        p.setPen(QColor(30, 60, 120));
        p.setBrush(QColor(80, 130, 210));
        p.drawRect(1, 5, 9, 6);
        p.setPen(QColor(70, 70, 70));
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(10, 6, 4, 4);
        break;
    case DriveKind::Optical:
        // A disc with its hole.
        p.setPen(QColor(90, 90, 110));
        p.setBrush(QColor(210, 215, 235));
        p.drawEllipse(QRectF(1, 1, 13, 13));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(5.5, 5.5, 4, 4));
        break;
    case DriveKind::Network:
        // A drive hanging on a cable.
        p.setPen(QColor(70, 70, 70));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(1, 2, 13, 6);
        p.setPen(QColor(40, 40, 40));
        p.drawLine(7, 8, 7, 12);
        p.drawLine(2, 13, 13, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 180, 40));
        p.drawRect(11, 6, 2, 1);
        break;
    }
    return pixmap;
}

} // namespace windows
