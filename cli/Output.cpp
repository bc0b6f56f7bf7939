#include "cli/Output.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

#include "network/LogBook.h"

namespace pellicor::cli {

QString SafeText(const QString& text) {
    return LogText(text);
}

void PrintOut(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintError(const QString& text, const QString& hint) {
    // Trimmed before the hint is joined on: a line break at the end of the text would otherwise
    // become a blank in front of the colon.
    QString line = text.trimmed();
    if (!hint.isEmpty())
        line += QStringLiteral(": ") + hint;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString Table(const QStringList& header, const QList<QStringList>& rows) {
    QList<QStringList> all{header};
    for (QStringList row : rows) {
        for (QString& cell : row) {
            // Cells hold outside text (names from Manager.ini, what an adapter sent): controls
            // are shown as the message log shows them, so none reaches the terminal.
            cell = cell.isEmpty() ? QStringLiteral("-") : SafeText(cell);
        }
        all << row;
    }
    QList<qsizetype> widths(header.size(), 0);
    for (const QStringList& row : all) {
        for (qsizetype c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    QString text;
    for (const QStringList& row : all) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c + 1 < row.size())
                line += row[c].leftJustified(widths.value(c) + 2);
            else
                line += row[c];
        }
        text += line + QLatin1Char('\n');
    }
    return text;
}

void PrintJson(const QJsonValue& value) {
    if (!value.isArray() && !value.isObject()) {
        PrintOut(QStringLiteral("null\n"));  // nothing: no adapter answered
        return;
    }
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    PrintOut(QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}

void PrintJsonLine(const QJsonObject& object) {
    // Compact JSON has no line break at its end, unlike the indented form, so it is added here.
    PrintOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) +
             QLatin1Char('\n'));
}

QString LocalTimeText(std::int64_t wallMs) {
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString IsoTimeText(std::int64_t wallMs) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(wallMs);
    // Qt writes the ISO form of a local time without its offset; the same instant at a fixed
    // offset from UTC carries it.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// ---- Progress ----------------------------------------------------------------------------------

namespace {

constexpr int kBarWidth = 24;

int TerminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

}  // namespace

ProgressLine::ProgressLine() : enabled_(isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
    clear();
}

void ProgressLine::show(const JobProgress& progress) {
    if (!enabled_)
        return;
    QString line;
    if (progress.total > 0) {
        // The clamp keeps both bar counts below from going negative when done exceeds total. Marks
        // and percentage round down: 1,800 of 5,120 is 0.35, which gives 8 marks, 16 dots and 35%.
        const double share = std::clamp(
            static_cast<double>(progress.done) / static_cast<double>(progress.total), 0.0, 1.0);
        const int filled = static_cast<int>(share * kBarWidth);
        line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
               QString(kBarWidth - filled, QLatin1Char('.')) + QStringLiteral("] ") +
               QStringLiteral("%1%").arg(static_cast<int>(share * 100), 3) + QStringLiteral("  ");
    }
    line += progress.line;
    // One terminal line: never wrapped, or the next update could not replace it.
    line.truncate(std::max(TerminalColumns() - 1, 1));
    // The carriage return goes back to the first column, and the escape sequence erases what a
    // longer earlier line left behind the new text.
    const QByteArray bytes = (QStringLiteral("\r") + line + QStringLiteral("\x1b[K")).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::clear() {
    if (!shown_)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace pellicor::cli
