#include "nodes/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <limits>
#include <optional>

#include "nodes/Windows1252.h"

namespace pellicor {

namespace {

// How the file's bytes hold its text: 8-bit lines (each UTF-8 or Windows-1252 on its own), or
// UTF-16 throughout.
enum class Form { Bytes, Utf16Le, Utf16Be };

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");
const QByteArray kUtf16BeBom("\xFE\xFF");

// One code unit of an ASCII character.
QByteArray Unit(Form form, char c) {
    switch (form) {
        case Form::Bytes:
            return QByteArray(1, c);
        case Form::Utf16Le:
            return QByteArray(1, c) + '\0';
        case Form::Utf16Be:
            return QByteArray(1, '\0') + c;
    }
    return {};
}

QString DecodeLine(Form form, QByteArrayView bytes) {
    if (form == Form::Bytes) {
        if (!IsValidUtf8(bytes))
            return DecodeWindows1252(bytes);
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8.decode(bytes);
    }
    QStringDecoder utf16(
        form == Form::Utf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
        QStringConverter::Flag::ConvertInitialBom);
    return utf16.decode(bytes);
}

// The bytes of a line that is written. In an 8-bit file: Windows-1252 when every character fits
// and the bytes read back as this text (a line of Windows-1252 bytes that happens to be valid
// UTF-8 would read as UTF-8), else UTF-8.
QByteArray EncodeLine(Form form, const QString& text) {
    if (form == Form::Bytes) {
        if (auto ansi = EncodeWindows1252(text); ansi && DecodeLine(form, *ansi) == text)
            return *ansi;
        return text.toUtf8();
    }
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const auto low = static_cast<char>(u & 0xFF);
        const auto high = static_cast<char>(u >> 8);
        if (form == Form::Utf16Le) {
            bytes += low;
            bytes += high;
        } else {
            bytes += high;
            bytes += low;
        }
    }
    return bytes;
}

// One line of the file: its bytes without the line feed (a CRLF line keeps its carriage return),
// so lines that are not written go back byte for byte, and its text without the line ending.
struct Line {
    QByteArray raw;
    QString text;
};

struct Lines {
    Form form = Form::Bytes;
    QByteArray bom;  // the byte-order mark the file starts with, if any
    std::vector<Line> lines;
    bool lastTerminated = true;  // the data ended with a line feed (or was empty)
    bool crlf = false;           // the line ending that written lines take
};

// Where the code unit stands in data at or after from, on a unit boundary; -1 when nowhere.
qsizetype FindUnit(const QByteArray& data, const QByteArray& unit, qsizetype from) {
    qsizetype at = data.indexOf(unit, from);
    while (at >= 0 && at % unit.size() != 0)
        at = data.indexOf(unit, at + 1);
    return at;
}

bool EndsWithUnit(const QByteArray& raw, const QByteArray& unit) {
    return raw.size() % unit.size() == 0 && raw.endsWith(unit);
}

Line MakeLine(Form form, QByteArray raw) {
    QByteArrayView text(raw);
    const QByteArray cr = Unit(form, '\r');
    if (EndsWithUnit(raw, cr))
        text.chop(cr.size());
    QString decoded = DecodeLine(form, text);
    return Line{std::move(raw), std::move(decoded)};
}

Lines SplitLines(const QByteArray& data) {
    Lines file;
    if (data.startsWith(kUtf16LeBom)) {
        file.form = Form::Utf16Le;
        file.bom = kUtf16LeBom;
    } else if (data.startsWith(kUtf16BeBom)) {
        file.form = Form::Utf16Be;
        file.bom = kUtf16BeBom;
    } else if (data.startsWith(kUtf8Bom)) {
        file.bom = kUtf8Bom;
    }
    const QByteArray body = data.mid(file.bom.size());
    if (body.isEmpty())
        return file;
    const QByteArray lf = Unit(file.form, '\n');
    const QByteArray cr = Unit(file.form, '\r');
    const qsizetype firstLf = FindUnit(body, lf, 0);
    file.crlf = firstLf >= cr.size() && body.mid(firstLf - cr.size(), cr.size()) == cr;
    qsizetype start = 0;
    while (start < body.size()) {
        const qsizetype at = FindUnit(body, lf, start);
        if (at < 0) {
            file.lines.push_back(MakeLine(file.form, body.mid(start)));
            file.lastTerminated = false;
            return file;
        }
        file.lines.push_back(MakeLine(file.form, body.mid(start, at - start)));
        start = at + lf.size();
    }
    return file;
}

QByteArray JoinLines(const Lines& file) {
    const QByteArray lf = Unit(file.form, '\n');
    QByteArray out = file.bom;
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        out += file.lines[i].raw;
        if (i + 1 < file.lines.size() || file.lastTerminated)
            out += lf;
    }
    return out;
}

// A line written by this program, with the file's line ending.
Line NewLine(const Lines& file, const QString& text) {
    QByteArray raw = EncodeLine(file.form, text);
    if (file.crlf)
        raw += Unit(file.form, '\r');
    return Line{std::move(raw), text};
}

// The name of a section header line, or nothing when the line is no header.
std::optional<QString> SectionName(const QString& text) {
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    qsizetype close = t.indexOf(QLatin1Char(']'), 1);
    if (close < 0)
        close = t.size();
    return t.mid(1, close - 1).trimmed();
}

struct KeyLine {
    QString key;    // trimmed
    QString value;  // trimmed
};

// A key=value line, or nothing for blank lines, comments, headers and other text.
std::optional<KeyLine> ParseKeyLine(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('['))) {
        return std::nullopt;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return KeyLine{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

bool SameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Index of the header line of the first section with this name.
std::optional<std::size_t> FindSection(const Lines& file, const QString& section) {
    const QString wanted = section.trimmed();
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        const auto name = SectionName(file.lines[i].text);
        if (name && SameName(*name, wanted))
            return i;
    }
    return std::nullopt;
}

// One past the last line of the section whose header is at index header.
std::size_t SectionEnd(const Lines& file, std::size_t header) {
    std::size_t i = header + 1;
    while (i < file.lines.size() && !SectionName(file.lines[i].text))
        ++i;
    return i;
}

std::optional<std::size_t> FindKey(const Lines& file, std::size_t header, const QString& key) {
    const QString wanted = key.trimmed();
    const std::size_t end = SectionEnd(file, header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto kl = ParseKeyLine(file.lines[i].text);
        if (kl && SameName(kl->key, wanted))
            return i;
    }
    return std::nullopt;
}

// Reads the file; a missing file is empty. Nothing when the file exists but can't be read (the
// reason then goes to error).
std::optional<QByteArray> ReadFile(const QString& path, QString* error = nullptr) {
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr)
            *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

// Makes sure the last line ends with a line break before lines are added behind it.
void TerminateLast(Lines& file) {
    const QByteArray cr = Unit(file.form, '\r');
    if (!file.lastTerminated && !file.lines.empty() && file.crlf &&
        !EndsWithUnit(file.lines.back().raw, cr)) {
        file.lines.back().raw += cr;
    }
    file.lastTerminated = true;
}

void SetKey(Lines& file, const QString& section, const QString& key, const QString& value) {
    const auto header = FindSection(file, section);
    if (!header) {
        TerminateLast(file);
        if (!file.lines.empty() && !file.lines.back().text.trimmed().isEmpty())
            file.lines.push_back(NewLine(file, QString()));
        file.lines.push_back(NewLine(file, QLatin1Char('[') + section + QLatin1Char(']')));
        file.lines.push_back(NewLine(file, key + QLatin1Char('=') + value));
        return;
    }
    if (const auto at = FindKey(file, *header, key)) {
        // The line up to its '=' (the key as it was spelt, its blanks) stays, and its line ending.
        // The line is written whole in one encoding: where the new value needs the other one than
        // the line had, the key part goes along as the same text.
        Line& line = file.lines[*at];
        const QString text = line.text.left(line.text.indexOf(QLatin1Char('=')) + 1) + value;
        const QByteArray cr = Unit(file.form, '\r');
        const bool hadCr = EndsWithUnit(line.raw, cr);
        line = Line{EncodeLine(file.form, text), text};
        if (hadCr)
            line.raw += cr;
        return;
    }
    // After the last non-blank line of the section, so a blank line before the next section stays
    // where it is.
    std::size_t insertAt = *header + 1;
    const std::size_t end = SectionEnd(file, *header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (!file.lines[i].text.trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (insertAt == file.lines.size())
        TerminateLast(file);
    file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                      NewLine(file, key + QLatin1Char('=') + value));
}

bool HasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

}  // namespace

bool IniFile::validSectionName(const QString& section) {
    return !section.trimmed().isEmpty() && !HasLineBreak(section) &&
           !section.contains(QLatin1Char(']'));
}

bool IniFile::validKeyName(const QString& key) {
    const QString t = key.trimmed();
    return !t.isEmpty() && !HasLineBreak(key) && !key.contains(QLatin1Char('=')) &&
           !t.startsWith(QLatin1Char('[')) && !t.startsWith(QLatin1Char(';'));
}

bool IniFile::validValue(const QString& value) {
    return !HasLineBreak(value);
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const auto data = ReadFile(path_);
    if (!data)
        return defaultValue;
    const Lines file = SplitLines(*data);
    const auto header = FindSection(file, section);
    if (!header)
        return defaultValue;
    const auto at = FindKey(file, *header, key);
    if (!at)
        return defaultValue;
    QString value = ParseKeyLine(file.lines[*at].text)->value;
    if (value.size() > kMaxValueLength) {
        qsizetype keep = kMaxValueLength;
        // Never keep half of a surrogate pair.
        if (value.at(keep - 1).isHighSurrogate())
            --keep;
        value.truncate(keep);
    }
    return value;
}

QStringList IniFile::sectionNames() const {
    const auto data = ReadFile(path_);
    if (!data)
        return {};
    QStringList names;
    for (const Line& line : SplitLines(*data).lines) {
        const auto name = SectionName(line.text);
        if (name && !names.contains(*name, Qt::CaseInsensitive))
            names << *name;
    }
    return names;
}

int IniFile::readInt(const QString& section, const QString& key, int defaultValue) const {
    const QString text = readString(section, key);
    if (text.isEmpty())
        return defaultValue;
    qsizetype i = 0;
    bool negative = false;
    if (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+')) {
        negative = text.at(0) == QLatin1Char('-');
        ++i;
    }
    long long n = 0;
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
         ++i) {
        n = n * 10 + (text.at(i).unicode() - u'0');
        if (n > kLimit)
            n = kLimit;
    }
    if (negative)
        n = -n;
    if (n > std::numeric_limits<int>::max())
        n = std::numeric_limits<int>::max();
    return static_cast<int>(n);
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    return writeStrings(section, {{key, value}});
}

bool IniFile::writeStrings(const QString& section,
                           const std::vector<std::pair<QString, QString>>& keyValues) {
    if (!validSectionName(section))
        return false;
    for (const auto& [key, value] : keyValues) {
        if (!validKeyName(key) || !validValue(value))
            return false;
    }
    // A file that exists but can't be read is not replaced by one holding only these keys.
    errorString_.clear();
    const auto data = ReadFile(path_, &errorString_);
    if (!data)
        return false;
    Lines content = SplitLines(*data);
    for (const auto& [key, value] : keyValues)
        SetKey(content, section, key, value);

    // Replaced atomically through a temporary file beside it; where no file can be made in the
    // folder (the file itself writable), it is written in place.
    QSaveFile file(path_);
    file.setDirectWriteFallback(true);
    const QByteArray out = JoinLines(content);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        errorString_ = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        errorString_ = file.errorString();
        return false;
    }
    return true;
}

}  // namespace pellicor
