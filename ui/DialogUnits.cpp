/*
 * Takes two base sizes from a font once, then turns template coordinates into pixels by
 * multiplying with them and dividing by 4 across or 8 down, so a changed font needs a new object.
 */
#include "ui/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>
#include <cmath>

namespace pellicor {
namespace {

// n * base / divisor rounded half away from zero, like the system's MulDiv.
int Scale(int n, int base, int divisor) {
    return static_cast<int>(std::lround(static_cast<double>(n) * base / divisor));
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halving the 26-letter average with rounding gives the mean of all 52 letters: a width of 338
    // gives 13, then 14 / 2 = 7 for a true 6.5.
    baseX_ = (width / 26 + 1) / 2;
    baseY_ = metrics.height();
}

int DialogUnits::toPixelsX(int units) const {
    return Scale(units, baseX_, 4);
}

int DialogUnits::toPixelsY(int units) const {
    return Scale(units, baseY_, 8);
}

QRect DialogUnits::toPixels(int x, int y, int cx, int cy) const {
    return {toPixelsX(x), toPixelsY(y), toPixelsX(cx), toPixelsY(cy)};
}

QSize DialogUnits::toPixels(int cx, int cy) const {
    return {toPixelsX(cx), toPixelsY(cy)};
}

QFont TemplateFont(int pointSize) {
    QFont font = QApplication::font();
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

}  // namespace pellicor
