#pragma once
// The Windows ANSI code page of Western Europe (Windows-1252): a settings file written on such a
// system through the profile functions holds its names in it. Bytes below 0x80 and from 0xA0 on
// are the same code points as in Latin-1; 0x80..0x9F hold the typographic characters (the euro
// sign, quotes, dashes, ...), and the five bytes the code page leaves undefined stand for the
// control characters of the same number, as Windows reads them, so every byte reads and writes
// back unchanged.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace pellicor {

QString DecodeWindows1252(QByteArrayView bytes);
// Nothing when a character has no byte in the code page.
std::optional<QByteArray> EncodeWindows1252(const QString& text);

// True when the bytes are well-formed UTF-8 (plain ASCII is).
bool IsValidUtf8(QByteArrayView bytes);

}  // namespace pellicor
