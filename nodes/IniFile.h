#pragma once
// A private-profile (INI) file, read and written the way the classic profile functions do:
//
//   [section]
//   key=value
//
// - Section and key names are looked up ignoring case; the first matching section and, in it, the
//   first matching key count. Blanks around names and values are trimmed on reading.
// - Lines that are neither a section header nor key=value (blank lines, ";" comments, anything
//   else) are kept as they are and never read as keys.
// - A value reads back as at most its first 259 characters (kMaxValueLength).
// - Writing an existing key replaces its value in place: everything of the line up to and
//   including the "=" stays, and every other line of the file stays byte for byte. A new key goes
//   after the last non-blank line of its section; a new section goes to the end of the file,
//   after a blank line when the file is not empty.
// - Line endings: LF and CRLF both read. Lines that are written take the line ending of the
//   file's first line (a new file gets LF), so a hand-made CRLF file stays CRLF.
// - A value can never break the file's structure: it is stored on one line, with a backslash
//   escape for the characters that would: line feed as \n, carriage return as \r and the
//   backslash itself as \\. Reading turns these three back; any other backslash is read as it
//   stands. So every written value reads back as written (up to the trimming of its outer blanks
//   and the length limit).
// - A missing or unreadable file reads as empty. Every write reads the file afresh and replaces
//   it whole and atomically (QSaveFile), so a crash never leaves it half written. Where no
//   temporary file can be made in its folder but the file itself is writable, it is written in
//   place instead.
// - Encoding: a file that is valid UTF-8 is read as UTF-8 (a byte-order mark at its start is kept
//   and skipped); any other file was written in the Windows ANSI code page and is read as
//   Windows-1252. Writes keep the file's encoding while every character written fits it;
//   otherwise the whole file becomes UTF-8. A new file is UTF-8.
//
// There is no cache: every call reads the file, as the profile functions do.

#include <QString>
#include <utility>
#include <vector>

namespace pellicor {

class IniFile {
  public:
    static constexpr int kMaxValueLength = 259;

    explicit IniFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    // The value of the key, at most kMaxValueLength characters; the default when the file, the
    // section or the key is missing.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;

    // The leading decimal number of the value (an optional sign, then digits; no digits reads
    // as 0; out-of-range numbers are clamped); the default when the key is missing or its value
    // is empty.
    int readInt(const QString& section, const QString& key, int defaultValue) const;

    // Writes one key. Returns false when the file could not be written (errorString() says why),
    // or when the section or key name cannot be stored without breaking the file (see
    // validSectionName) - the file is then left as it was.
    bool writeString(const QString& section, const QString& key, const QString& value);

    // Writes several keys of one section in the given order, as that many writeString calls
    // would, but replaces the file only once.
    bool writeStrings(const QString& section,
                      const std::vector<std::pair<QString, QString>>& keyValues);

    // Names that can be stored: not empty after trimming, no line break; a section name holds no
    // "]"; a key holds no "=" and does not start with "[" or ";".
    static bool validSectionName(const QString& section);
    static bool validKeyName(const QString& key);

    // The one-line form of a value and back.
    static QString escapeValue(const QString& value);
    static QString unescapeValue(const QString& stored);

    // Why the last write failed: the system's reason; empty when it did not fail on the file.
    const QString& errorString() const { return errorString_; }

  private:
    QString path_;
    QString errorString_;
};

}  // namespace pellicor
