/*
 * Turns one node's scale into three texts in its section of the file and back. Each load() and
 * save() opens its own IniFile, so no state is shared between calls. Numbers are written by
 * ScaleNumberText() and read by ReadNumber(), both with a decimal point whatever the system's
 * locale.
 */
#include "session/TrendScales.h"

#include <QDir>
#include <cmath>

#include "nodes/IniFile.h"

namespace pellicor {

namespace {

const QString kScale = QStringLiteral("scale");
const QString kOffset = QStringLiteral("offset");
const QString kUnit = QStringLiteral("unit");

double ReadNumber(const IniFile& file, const QString& section, const QString& key,
                  double fallback) {
    bool ok = false;
    // An empty text does not convert either, so it also gives the fallback.
    const double value = file.readString(section, key).trimmed().toDouble(&ok);
    // "inf" and "nan" read as numbers but scale nothing: bad numbers like any other.
    return ok && std::isfinite(value) ? value : fallback;
}

// A unit holds no line break (the file cannot keep one): each becomes a space.
QString OneLine(QString text) {
    // Replaces character by character, so the length stays the same and "\r\n" becomes two spaces.
    for (QChar& c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return text;
}

}  // namespace

QString ScaleNumberText(double value) {
    // Fifteen digits hide binary rounding: 0.1 + 0.2 is written as "0.3".
    return QString::number(value, 'g', 15);
}

QString TrendScales::filePath() const {
    return QDir(folder_).filePath(QLatin1String(kTrendsFileName));
}

TrendScale TrendScales::load(const QString& ieeeText) const {
    const IniFile file(filePath());
    TrendScale scale;
    scale.scale = ReadNumber(file, ieeeText, kScale, 1.0);
    scale.offset = ReadNumber(file, ieeeText, kOffset, 0.0);
    scale.unit = file.readString(ieeeText, kUnit);
    return scale;
}

bool TrendScales::save(const QString& ieeeText, const TrendScale& scale, QString* error) const {
    QDir().mkpath(folder_);
    IniFile file(filePath());
    const bool saved = file.writeStrings(ieeeText, {{kScale, ScaleNumberText(scale.scale)},
                                                    {kOffset, ScaleNumberText(scale.offset)},
                                                    {kUnit, OneLine(scale.unit)}});
    // A failed write without an error text is taken to mean that the section name was refused, so
    // the message names the address.
    if (!saved && error != nullptr) {
        *error = file.errorString().isEmpty()
                     ? QStringLiteral("the node's address cannot be stored")
                     : file.errorString();
    }
    return saved;
}

}  // namespace pellicor
