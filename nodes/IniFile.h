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
// - Values are stored raw, as the profile functions store them: a backslash is just a backslash.
//   A value reads back as at most its first 259 characters (kMaxValueLength). A line break cannot
//   be stored in a value: writing one is refused (callers turn it into something else first).
// - Writing an existing key replaces its value in place: the line up to and including the "="
//   stays, and every other line of the file stays byte for byte. A new key goes after the last
//   non-blank line of its section; a new section goes to the end of the file, after a blank line
//   when the file is not empty.
// - Line endings: LF and CRLF both read. Lines that are written take the line ending of the
//   file's first line (a new file gets LF), so a hand-made CRLF file stays CRLF.
// - Encoding, as files from Windows come: in the ANSI code page (Windows-1252), in UTF-8 (from
//   this program before, or an editor), both mixed in one file, or in UTF-16.
//   - A file that starts with the UTF-16 byte-order mark (FF FE, or FE FF for big-endian) is
//     UTF-16 throughout; it is read as such and every line written goes in as UTF-16, behind its
//     byte-order mark.
//   - Any other file is decided line by line: a line that is valid UTF-8 is UTF-8 (plain ASCII
//     is both), any other line is Windows-1252. A UTF-8 byte-order mark at the start is no part
//     of the first line and stays the file's start. A line written is Windows-1252 when every
//     character fits and its bytes then do not read as UTF-8 (so the profile functions read it
//     as written), else UTF-8. This holds for new files (which get no byte-order mark), section
//     headers and key names too.
//   - A replaced value keeps its line's key part byte for byte as long as the line's encoding
//     stays; where the new value needs the other encoding, the key part is the same text in it.
//   No write converts any other line.
// - A missing or unreadable file reads as empty. Every write reads the file afresh and replaces
//   it whole and atomically (QSaveFile), so a crash never leaves it half written. Where no
//   temporary file can be made in its folder but the file itself is writable, it is written in
//   place instead. A file that exists but cannot be read is never replaced.
//
// There is no cache: every call reads the file, as the profile functions do.

#include <QString>
#include <QStringList>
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

    // The names of the sections, in file order, each once (the first spelling of a name that
    // several headers share, ignoring case).
    QStringList sectionNames() const;

    // The leading decimal number of the value (an optional sign, then digits; no digits reads
    // as 0; out-of-range numbers are clamped); the default when the key is missing or its value
    // is empty.
    int readInt(const QString& section, const QString& key, int defaultValue) const;

    // Writes one key. Returns false when the file could not be written (errorString() says why),
    // or when the section name, a key name or a value cannot be stored without breaking the file
    // (see validSectionName) - the file is then left as it was.
    bool writeString(const QString& section, const QString& key, const QString& value);

    // Writes several keys of one section in the given order, as that many writeString calls
    // would, but replaces the file only once.
    bool writeStrings(const QString& section,
                      const std::vector<std::pair<QString, QString>>& keyValues);

    // Names that can be stored: not empty after trimming, no line break; a section name holds no
    // "]"; a key holds no "=" and does not start with "[" or ";". A value can be stored when it
    // holds no line break (CR or LF).
    static bool validSectionName(const QString& section);
    static bool validKeyName(const QString& key);
    static bool validValue(const QString& value);

    // Why the last write failed: the system's reason; empty when it did not fail on the file.
    const QString& errorString() const { return errorString_; }

  private:
    QString path_;
    QString errorString_;
};

}  // namespace pellicor
