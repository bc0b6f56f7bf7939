#pragma once
// Dialog units: the font-relative measure of the dialog templates. One horizontal unit is a
// quarter of the font's average character width, one vertical unit an eighth of its character
// height, so a template's layout grows and shrinks with the dialog font.

#include <QFont>
#include <QRect>
#include <QSize>

namespace pellicor {

class DialogUnits {
  public:
    // The base units of the font: the average width of "A".."Z" and "a".."z" (rounded as the
    // Windows dialog manager does) and the character height, in pixels.
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }

    // Dialog units to pixels, rounded to the nearest pixel.
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(int x, int y, int cx, int cy) const;
    QSize toPixels(int cx, int cy) const;

  private:
    int baseX_;
    int baseY_;
};

// The font the templates are built with. The templates ask for "MS Shell Dlg" at 8 points, a
// face that exists only on Windows; every other system gets the application's default
// sans-serif family at the template's point size, which keeps the proportions the layouts were
// made for.
QFont TemplateFont(int pointSize);

}  // namespace pellicor
