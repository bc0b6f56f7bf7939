#pragma once
// The linear scale of each node's ADC values for the trends: value = raw × scale + offset, and a
// unit, kept in "Trends.ini" beside Manager.ini (the same folder by the same rule, see
// FileLocations). One section per node, named by its IEEE address text as its row shows it (16
// lowercase hex digits); keys "scale", "offset" and "unit". Manager.ini is not touched. The file
// is read and written by the private-profile reader/writer (IniFile), so it takes the same
// encodings and is saved atomically; there is no copy in memory.

#include <QString>
#include <cstdint>

namespace pellicor {

inline constexpr char kTrendsFileName[] = "Trends.ini";

struct TrendScale {
    double scale = 1.0;
    double offset = 0.0;
    QString unit;

    double apply(std::uint16_t raw) const { return raw * scale + offset; }
    bool isIdentity() const { return scale == 1.0 && offset == 0.0 && unit.isEmpty(); }
    bool operator==(const TrendScale&) const = default;
};

// A number as the file and the CSV write it: the shortest form that reads back the same to 15
// digits, with a point ("0.0048828125", "1", "-40").
QString ScaleNumberText(double value);

class TrendScales {
  public:
    // folder: where Manager.ini lives (FileLocations::settingsDir).
    explicit TrendScales(QString folder) : folder_(std::move(folder)) {}

    QString filePath() const;
    // The node's scale; 1, 0 and no unit for what is missing. A number that does not read as
    // one, or is not finite ("inf", "nan"), counts as missing.
    TrendScale load(const QString& ieeeText) const;
    // Writes the three keys of the node's section (the folder and file are made when missing).
    // False with the system's reason in error when it could not.
    bool save(const QString& ieeeText, const TrendScale& scale, QString* error = nullptr) const;

  private:
    QString folder_;
};

}  // namespace pellicor
