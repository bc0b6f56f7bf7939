#include "ui/MessageLog.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "link/Clock.h"
#include "ui/Prompts.h"

namespace pellicor {

MessageLog::MessageLog(QPlainTextEdit* view, const LogBook& book, Snapshot snapshot, Clock& clock,
                       Prompts* prompts)
    : view_(view), book_(book), snapshot_(std::move(snapshot)), clock_(clock), prompts_(prompts) {
    connect(&book_, &LogBook::lineAdded, this, &MessageLog::take);
    connect(&book_, &LogBook::cleared, this, &MessageLog::clearView);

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

MessageLog::~MessageLog() = default;

void MessageLog::take(const QString& text) {
    // The line's text follows a line break in the view.
    pendingView_ += QLatin1Char('\n');
    pendingView_ += text;
    if (batchDepth_ == 0)
        showPending();
}

void MessageLog::flush() {
    showPending();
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

void MessageLog::clearView() {
    pendingView_.clear();
    scrolling_ = true;
    view_->clear();
    scrolling_ = false;
    following_ = true;
}

void MessageLog::setCapLines(int lines) {
    capLines_ = std::max(1, lines);
}

void MessageLog::saveAs() {
    if (prompts_ == nullptr)
        return;
    // What the log holds now is what is saved, whatever happens while the dialog is open (lines
    // come in, the port goes away and the log empties).
    const LogBook::Snapshot lines = snapshot_();
    const QString suggested =
        QDateTime::fromMSecsSinceEpoch(clock_.wallMs())
            .toString(QStringLiteral("'pellicor-log-'yyyy-MM-dd'-'HHmmss'.txt'"));
    const QString path = prompts_->saveFileName(
        view_->window(), suggested, QStringLiteral("txt"),
        {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")});
    if (path.isEmpty())
        return;
    const QString reason = book_.saveTo(path, lines);
    if (!reason.isEmpty()) {
        prompts_->message(view_->window(), QStringLiteral("Cannot save the log to \"%1\": %2")
                                               .arg(QDir::toNativeSeparators(path), reason));
    }
}

bool MessageLog::saveTo(const QString& path, QString* reason) {
    *reason = book_.saveTo(path, snapshot_());
    return reason->isEmpty();
}

QMenu* MessageLog::createContextMenu() {
    QMenu* menu = view_->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(saveAction_);
    return menu;
}

}  // namespace pellicor
