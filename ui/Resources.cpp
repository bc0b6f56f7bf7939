#include "ui/Resources.h"

#include <QPainter>
#include <QPixmap>

namespace pellicor {

// The application icon: a small mesh of three nodes around a coordinator, on a rounded tile,
// with two radio arcs above the coordinator. Drawn in a 48-unit square and scaled to the size.
// An image, not a pixmap, so that it can be drawn without a window system (the icon files of
// the package are made from it at build time).
QImage DrawApplicationIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);

    p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 2.0));
    p.setBrush(QColor(0xe8, 0xf1, 0xfa));
    p.drawRoundedRect(QRectF(1, 1, 46, 46), 8, 8);

    const QPointF hub(24, 28);
    const QPointF nodes[] = {{10, 38}, {38, 38}, {38, 16}, {10, 16}};
    p.setPen(QPen(QColor(0x3a, 0x6f, 0x9f), 2.5, Qt::SolidLine, Qt::RoundCap));
    for (const QPointF& n : nodes)
        p.drawLine(hub, n);
    p.drawLine(nodes[0], nodes[1]);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x8b, 0x57));
    for (const QPointF& n : nodes)
        p.drawEllipse(n, 4.5, 4.5);
    p.setBrush(QColor(0xd9, 0x6c, 0x06));
    p.drawEllipse(hub, 6.5, 6.5);

    // Radio arcs above the coordinator.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xd9, 0x6c, 0x06), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(16, 8, 16, 16), 45 * 16, 90 * 16);
    p.drawArc(QRectF(11, 3, 26, 26), 50 * 16, 80 * 16);
    p.end();
    return image;
}

QIcon LoadIconResource(int id) {
    // Built on each call (a few times per run): a cached pixmap would outlive the application.
    if (id != kIconApplication)
        return {};
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(QPixmap::fromImage(DrawApplicationIcon(size)));
    return icon;
}

QString LoadStringResource(int id) {
    if (id == kStringAboutBox)
        return QStringLiteral("&About Pellicor...");
    return {};
}

}  // namespace pellicor
