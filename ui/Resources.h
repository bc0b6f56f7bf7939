#pragma once
// The program's icon and strings, by resource id.

#include <QIcon>
#include <QImage>
#include <QString>

namespace pellicor {

inline constexpr int kIconApplication = 128;
inline constexpr int kStringAboutBox = 101;  // "&About Pellicor..."

// The picture of icon 128 at size × size pixels (transparent around a rounded tile).
QImage DrawApplicationIcon(int size);
// Icon 128, drawn at 16, 32 and 48 pixels. Any other id gives a null icon.
QIcon LoadIconResource(int id);
// String 101. Any other id gives an empty string.
QString LoadStringResource(int id);

}  // namespace pellicor
