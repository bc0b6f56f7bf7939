/*
 * Swaps a job's text, bar and Cancel button in for a set of dialog controls and back again. The
 * first show() hides those controls and records them in covered_, further calls only update the
 * progress, and hide() reveals exactly the recorded ones. Cancel and the returning controls are
 * stamped by guardPresses(), and eventFilter() uses the stamp to swallow early mouse presses. Call
 * hide() before restoreFocus(), because a control that is still hidden is refused the focus.
 */
#include "ui/JobPanel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleHints>
#include <algorithm>

#include "link/Clock.h"
#include "ui/DialogUnits.h"
#include "ui/TemplateDialog.h"

namespace pellicor {

JobPanel::JobPanel(TemplateDialog& dialog, Clock& clock, const Layout& layout,
                   std::function<void()> onCancel)
    : QObject(&dialog), dialog_(dialog), clock_(clock), standsFor_(layout.standsFor) {
    const DialogUnits units(dialog.font());
    auto place = [&](QWidget* widget, const QRect& du, const char* name) {
        widget->setGeometry(units.toPixels(du.x(), du.y(), du.width(), du.height()));
        widget->setObjectName(QLatin1String(name));
        widget->hide();
    };

    line_ = new QLabel(&dialog);
    line_->setTextFormat(Qt::PlainText);  // file and port names as they are
    line_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(line_, layout.line, "jobLine");

    bar_ = new QProgressBar(&dialog);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(QStringLiteral("Progress"));
    place(bar_, layout.bar, "jobProgress");

    cancel_ = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel_->setAutoDefault(false);
    place(cancel_, layout.cancel, "jobCancel");
    connect(cancel_, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    cancel_->installEventFilter(this);
    // The replaced controls need the filter too, as hide() guards them when they return; an id
    // without a widget is skipped.
    for (const int id : standsFor_) {
        if (QWidget* widget = dialog_.itemWidget(id))
            widget->installEventFilter(this);
    }
}

void JobPanel::show(const JobProgress& progress) {
    line_->setText(progress.line);
    // An unknown amount of work shows as a busy bar.
    bar_->setRange(0, progress.total > 0 ? progress.total : 0);
    if (progress.total > 0)
        bar_->setValue(std::clamp(progress.done, 0, progress.total));
    bar_->setAccessibleDescription(progress.line);
    // Recording again on a later call would find the controls already hidden and leave covered_
    // empty, so hide() would bring nothing back.
    if (shown_)
        return;
    shown_ = true;
    covered_.clear();
    for (const int id : standsFor_) {
        QWidget* widget = dialog_.itemWidget(id);
        // A control that was already hidden is not recorded, so it stays hidden when the panel
        // goes.
        if (widget != nullptr && !widget->isHidden()) {
            widget->hide();
            covered_.push_back(widget);
        }
    }
    line_->show();
    bar_->show();
    cancel_->show();
    cancel_->setEnabled(true);
    guardPresses(cancel_);
}

void JobPanel::hide() {
    if (!shown_)
        return;
    shown_ = false;
    // The focus leaves Cancel before it hides, for the control it stood in for.
    const bool hadFocus = cancel_->hasFocus();
    line_->hide();
    bar_->hide();
    cancel_->hide();
    for (QWidget* widget : covered_) {
        widget->show();
        guardPresses(widget);
        // With several focusable controls, the last one in standsFor_ order ends up with the
        // focus.
        if (hadFocus && widget->focusPolicy() != Qt::NoFocus && widget->isEnabled())
            widget->setFocus();
    }
    covered_.clear();
}

void JobPanel::keepFocus() {
    // The window's focus widget, also while another window is active: it is the control that
    // takes the keys when this window is active again.
    focusBefore_ = dialog_.focusWidget();
}

void JobPanel::restoreFocus() {
    QWidget* widget = focusBefore_;
    // Cleared before the checks, so one keepFocus() serves one restoreFocus() even when the
    // control is refused.
    focusBefore_.clear();
    if (widget == nullptr || !widget->isEnabled() || !widget->isVisibleTo(&dialog_) ||
        widget->focusPolicy() == Qt::NoFocus) {
        return;
    }
    widget->setFocus(Qt::OtherFocusReason);
}

void JobPanel::guardPresses(QWidget* widget) {
    appearedMs_[widget] = clock_.nowMs();
}

bool JobPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto it = appearedMs_.find(watched);
        if (it != appearedMs_.end()) {
            const auto interval = static_cast<std::uint32_t>(
                QGuiApplication::styleHints()->mouseDoubleClickInterval());
            // Unsigned subtraction stays right when the millisecond count wraps: from 4294967200
            // to 100 is 196 ms, inside an interval of 400. A swallowed press does not renew the
            // stamp.
            if (static_cast<std::uint32_t>(clock_.nowMs() - it->second) < interval)
                return true;  // the second click of a double click on the button it replaced
            appearedMs_.erase(it);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pellicor
