#include "nodes/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <limits>
#include <optional>

#include "nodes/Windows1252.h"

namespace pellicor {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// The file as lines. Each raw line is held without its '\n' (a CRLF line keeps its '\r'), so
// lines that are not written go back byte for byte.
struct Lines {
    std::vector<QByteArray> raw;
    bool lastTerminated = true;  // the data ended with '\n' (or was empty)
    bool crlf = false;           // the line ending that written lines take
    // The file is not valid UTF-8: it was written in the Windows ANSI code page, and is read and
    // written back in it.
    bool ansi = false;
};

Lines SplitLines(const QByteArray& data) {
    Lines lines;
    if (data.isEmpty())
        return lines;
    lines.ansi = !IsValidUtf8(data);
    const qsizetype firstLf = data.indexOf('\n');
    lines.crlf = firstLf > 0 && data.at(firstLf - 1) == '\r';
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype lf = data.indexOf('\n', start);
        if (lf < 0) {
            lines.raw.push_back(data.mid(start));
            lines.lastTerminated = false;
            return lines;
        }
        lines.raw.push_back(data.mid(start, lf - start));
        start = lf + 1;
    }
    lines.lastTerminated = true;
    return lines;
}

QByteArray JoinLines(const Lines& lines) {
    QByteArray out;
    for (std::size_t i = 0; i < lines.raw.size(); ++i) {
        out += lines.raw[i];
        if (i + 1 < lines.raw.size() || lines.lastTerminated)
            out += '\n';
    }
    return out;
}

// The line's text: without a trailing '\r' and, on the first line, without a byte-order mark.
QString LineText(const Lines& lines, std::size_t index) {
    QByteArray bytes = lines.raw[index];
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (index == 0 && bytes.startsWith(kBom))
        bytes.remove(0, kBom.size());
    return lines.ansi ? DecodeWindows1252(bytes) : QString::fromUtf8(bytes);
}

// Text in the file's encoding. Callers make sure that it fits (see FitEncoding).
QByteArray Encode(const Lines& lines, const QString& text) {
    if (lines.ansi) {
        if (auto bytes = EncodeWindows1252(text))
            return *bytes;
    }
    return text.toUtf8();
}

// A file in the ANSI code page stays in it while every text written fits; otherwise the whole file
// becomes UTF-8, so that no character of the new texts or the old ones is lost.
void FitEncoding(Lines& lines, const QStringList& texts) {
    if (!lines.ansi)
        return;
    for (const QString& text : texts) {
        if (!EncodeWindows1252(text)) {
            for (QByteArray& raw : lines.raw)
                raw = DecodeWindows1252(raw).toUtf8();
            lines.ansi = false;
            return;
        }
    }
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
    QString value;  // trimmed, still in its stored (escaped) form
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
std::optional<std::size_t> FindSection(const Lines& lines, const QString& section) {
    const QString wanted = section.trimmed();
    for (std::size_t i = 0; i < lines.raw.size(); ++i) {
        const auto name = SectionName(LineText(lines, i));
        if (name && SameName(*name, wanted))
            return i;
    }
    return std::nullopt;
}

// One past the last line of the section whose header is at index header.
std::size_t SectionEnd(const Lines& lines, std::size_t header) {
    std::size_t i = header + 1;
    while (i < lines.raw.size() && !SectionName(LineText(lines, i)))
        ++i;
    return i;
}

std::optional<std::size_t> FindKey(const Lines& lines, std::size_t header, const QString& key) {
    const QString wanted = key.trimmed();
    const std::size_t end = SectionEnd(lines, header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto kl = ParseKeyLine(LineText(lines, i));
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

QByteArray NewLine(const Lines& lines, const QString& text) {
    QByteArray raw = Encode(lines, text);
    if (lines.crlf)
        raw += '\r';
    return raw;
}

// Makes sure the last line ends with a line break before lines are added behind it.
void TerminateLast(Lines& lines) {
    if (!lines.lastTerminated && !lines.raw.empty() && lines.crlf &&
        !lines.raw.back().endsWith('\r')) {
        lines.raw.back() += '\r';
    }
    lines.lastTerminated = true;
}

void SetKey(Lines& lines, const QString& section, const QString& key, const QString& value) {
    const QString stored = IniFile::escapeValue(value);
    const auto header = FindSection(lines, section);
    if (!header) {
        TerminateLast(lines);
        if (!lines.raw.empty() && !LineText(lines, lines.raw.size() - 1).trimmed().isEmpty()) {
            lines.raw.push_back(NewLine(lines, QString()));
        }
        lines.raw.push_back(NewLine(lines, QLatin1Char('[') + section + QLatin1Char(']')));
        lines.raw.push_back(NewLine(lines, key + QLatin1Char('=') + stored));
        return;
    }
    if (const auto at = FindKey(lines, *header, key)) {
        // Keep the line up to its '=' (the key as it was spelt, its blanks) and its line ending.
        QByteArray& raw = lines.raw[*at];
        const bool cr = raw.endsWith('\r');
        raw.truncate(raw.indexOf('=') + 1);
        raw += Encode(lines, stored);
        if (cr)
            raw += '\r';
        return;
    }
    // After the last non-blank line of the section, so a blank line before the next section stays
    // where it is.
    std::size_t insertAt = *header + 1;
    const std::size_t end = SectionEnd(lines, *header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (!LineText(lines, i).trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (insertAt == lines.raw.size())
        TerminateLast(lines);
    lines.raw.insert(lines.raw.begin() + static_cast<std::ptrdiff_t>(insertAt),
                     NewLine(lines, key + QLatin1Char('=') + stored));
}

bool HasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

}  // namespace

QString IniFile::escapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\')) {
            out += QLatin1String("\\\\");
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QLatin1String("\\r");
        } else {
            out += c;
        }
    }
    return out;
}

QString IniFile::unescapeValue(const QString& stored) {
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c == QLatin1Char('\\') && i + 1 < stored.size()) {
            const QChar next = stored.at(i + 1);
            if (next == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('r')) {
                out += QLatin1Char('\r');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool IniFile::validSectionName(const QString& section) {
    return !section.trimmed().isEmpty() && !HasLineBreak(section) &&
           !section.contains(QLatin1Char(']'));
}

bool IniFile::validKeyName(const QString& key) {
    const QString t = key.trimmed();
    return !t.isEmpty() && !HasLineBreak(key) && !key.contains(QLatin1Char('=')) &&
           !t.startsWith(QLatin1Char('[')) && !t.startsWith(QLatin1Char(';'));
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const auto data = ReadFile(path_);
    if (!data)
        return defaultValue;
    const Lines lines = SplitLines(*data);
    const auto header = FindSection(lines, section);
    if (!header)
        return defaultValue;
    const auto at = FindKey(lines, *header, key);
    if (!at)
        return defaultValue;
    QString value = unescapeValue(ParseKeyLine(LineText(lines, *at))->value);
    if (value.size() > kMaxValueLength) {
        qsizetype keep = kMaxValueLength;
        // Never keep half of a surrogate pair.
        if (value.at(keep - 1).isHighSurrogate())
            --keep;
        value.truncate(keep);
    }
    return value;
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
        if (!validKeyName(key))
            return false;
    }
    // A file that exists but can't be read is not replaced by one holding only these keys.
    errorString_.clear();
    const auto data = ReadFile(path_, &errorString_);
    if (!data)
        return false;
    Lines lines = SplitLines(*data);
    QStringList texts{section};
    for (const auto& [key, value] : keyValues)
        texts << key << escapeValue(value);
    FitEncoding(lines, texts);
    for (const auto& [key, value] : keyValues)
        SetKey(lines, section, key, value);

    // Replaced atomically through a temporary file beside it; where no file can be made in the
    // folder (the file itself writable), it is written in place.
    QSaveFile file(path_);
    file.setDirectWriteFallback(true);
    const QByteArray out = JoinLines(lines);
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
