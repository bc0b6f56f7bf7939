#include "ui/MessageLog.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "ui/Prompts.h"
#include "link/Clock.h"

namespace pellicor {

namespace {

// Journal bytes are written to the file once this many have gathered, and at the end of every
// batch.
constexpr qsizetype kJournalWriteBytes = 64 * 1024;
constexpr qint64 kCopyChunkBytes = 1024 * 1024;

const QString kLineStart = QStringLiteral("\r\n");

bool IsControl(char16_t c) {
    return c < 0x20 || c == 0x7f;
}

// The line's text as the view and the journal show it: without its leading line break, control
// characters as their control pictures (U+2400 + code; DEL is U+2421), so it stays one line.
QString LineText(const QString& line) {
    QString text = line.startsWith(kLineStart) ? line.mid(kLineStart.size()) : line;
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return IsControl(c.unicode()); }))
        return text;
    for (QChar& c : text) {
        if (c.unicode() == 0x7f)
            c = QChar(0x2421);
        else if (c.unicode() < 0x20)
            c = QChar(static_cast<char16_t>(0x2400 + c.unicode()));
    }
    return text;
}

}  // namespace

MessageLog::MessageLog(QPlainTextEdit* view, Clock& clock, Prompts* prompts)
    : view_(view), clock_(clock), prompts_(prompts) {
    // The log is read-only: an undo history would only grow with it.
    view_->setUndoRedoEnabled(false);

    saveAction_ = new QAction(QStringLiteral("Save Log As…"), view_);
    saveAction_->setShortcut(QKeySequence::Save);
    saveAction_->setShortcutContext(Qt::WidgetShortcut);  // Ctrl+S while the log has the focus
    view_->addAction(saveAction_);
    connect(saveAction_, &QAction::triggered, this, &MessageLog::saveAs);

    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const std::unique_ptr<QMenu> menu(createContextMenu());
        menu->exec(view_->viewport()->mapToGlobal(pos));
    });

    // A reader who scrolls away from the end stops the view following; back at the end, it
    // follows again.
    QScrollBar* bar = view_->verticalScrollBar();
    connect(bar, &QAbstractSlider::valueChanged, this, [this, bar](int value) {
        if (!scrolling_)
            following_ = value >= bar->maximum();
    });
}

MessageLog::~MessageLog() = default;  // the journal file goes with journal_

void MessageLog::append(const QString& line) {
    const QString text = LineText(line);
    writeJournal(text);

    // The leading "\r\n" is the line's break in the view; its text shows as in the journal.
    pendingView_ += QLatin1Char('\n');
    pendingView_ += text;
    if (batchDepth_ == 0)
        flush();
}

void MessageLog::flush() {
    flushJournal();
    showPending();
}

void MessageLog::writeJournal(const QString& text) {
    if (!journalError_.isEmpty())
        return;
    const std::int64_t ms = arrivalMs_ ? *arrivalMs_ : clock_.wallMs();
    const std::int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != stampSecond_) {
        stampSecond_ = second;
        stampText_ = QDateTime::fromMSecsSinceEpoch(second * 1000)
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         .toLatin1();
    }
    const auto milli = static_cast<int>(ms - second * 1000);
    journalBuffer_ += stampText_;
    journalBuffer_ += '.';
    journalBuffer_ += static_cast<char>('0' + milli / 100);
    journalBuffer_ += static_cast<char>('0' + milli / 10 % 10);
    journalBuffer_ += static_cast<char>('0' + milli % 10);
    journalBuffer_ += '\t';
    journalBuffer_ += text.toUtf8();
    journalBuffer_ += '\n';
    if (journalBuffer_.size() >= kJournalWriteBytes)
        flushJournal();
}

bool MessageLog::flushJournal() {
    if (!journalError_.isEmpty())
        return false;
    if (journalBuffer_.isEmpty())
        return true;
    if (!journal_) {
        journal_ = std::make_unique<QTemporaryFile>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("pellicor-log-XXXXXX.txt")));
        if (!journal_->open()) {
            journalError_ = journal_->errorString();
            journal_.reset();
            journalBuffer_.clear();
            return false;
        }
    }
    if (journal_->write(journalBuffer_) != journalBuffer_.size() || !journal_->flush()) {
        journalError_ = journal_->errorString();
        journalBuffer_.clear();
        return false;
    }
    journalBuffer_.resize(0);  // keeps its room for the next lines
    return true;
}

void MessageLog::showPending() {
    if (pendingView_.isEmpty())
        return;
    QScrollBar* bar = view_->verticalScrollBar();
    const int top = bar->value();
    scrolling_ = true;

    // Add the lines at the end without touching the text before them.
    QTextCursor end(view_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(pendingView_);
    pendingView_.resize(0);

    // Older lines leave from the top. A reader scrolled up keeps the lines shown in place.
    QTextDocument* doc = view_->document();
    const bool leadingEmpty = doc->blockCount() > 1 && doc->firstBlock().length() == 1;
    const int lines = doc->blockCount() - (leadingEmpty ? 1 : 0);
    int keptTop = top;
    if (lines > capLines_) {
        // Blocks before the first kept one, the empty first line among them: removed through
        // positions, as moving a cursor block by block would lay out every block on its way.
        const QTextBlock keep = doc->findBlockByNumber(doc->blockCount() - capLines_);
        keptTop = std::max(0, top - keep.firstLineNumber());
        QTextCursor cut(doc);
        cut.setPosition(keep.position(), QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }

    bar->setValue(following_ ? bar->maximum() : keptTop);
    scrolling_ = false;
}

void MessageLog::clear() {
    pendingView_.clear();
    journalBuffer_.clear();
    journal_.reset();  // removes the file
    journalError_.clear();
    scrolling_ = true;
    view_->clear();
    scrolling_ = false;
    following_ = true;
}

void MessageLog::setCapLines(int lines) {
    capLines_ = std::max(1, lines);
}

QString MessageLog::journalPath() const {
    return journal_ ? journal_->fileName() : QString();
}

void MessageLog::saveAs() {
    if (prompts_ == nullptr)
        return;
    const QString suggested =
        QDateTime::fromMSecsSinceEpoch(clock_.wallMs())
            .toString(QStringLiteral("'pellicor-log-'yyyy-MM-dd'-'HHmmss'.txt'"));
    const QString path = prompts_->saveFileName(
        view_->window(), suggested, QStringLiteral("txt"),
        {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")});
    if (path.isEmpty())
        return;
    QString reason;
    if (!saveTo(path, &reason)) {
        prompts_->message(view_->window(), QStringLiteral("Cannot save the log to \"%1\": %2")
                                               .arg(QDir::toNativeSeparators(path), reason));
    }
}

bool MessageLog::saveTo(const QString& path, QString* reason) {
    if (!flushJournal()) {
        *reason = QStringLiteral("the log's journal could not be written (%1)").arg(journalError_);
        return false;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        *reason = out.errorString();
        return false;
    }
    if (journal_) {
        // Copy the journal through a buffer of bounded size, then go on writing at its end.
        const qint64 size = journal_->size();
        QByteArray chunk(static_cast<qsizetype>(std::min(size, kCopyChunkBytes)),
                         Qt::Uninitialized);
        bool copied = journal_->seek(0);
        for (qint64 done = 0; copied && done < size;) {
            const qint64 got =
                journal_->read(chunk.data(), std::min<qint64>(chunk.size(), size - done));
            copied = got > 0 && out.write(chunk.constData(), got) == got;
            done += std::max<qint64>(got, 0);
        }
        const QString readError =
            journal_->error() != QFileDevice::NoError ? journal_->errorString() : QString();
        journal_->seek(size);
        if (!copied) {
            *reason = readError.isEmpty() ? out.errorString() : readError;
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        *reason = out.errorString();
        return false;
    }
    return true;
}

QMenu* MessageLog::createContextMenu() {
    QMenu* menu = view_->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(saveAction_);
    return menu;
}

}  // namespace pellicor
