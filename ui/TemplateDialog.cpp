#include "ui/TemplateDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTreeView>
#include <algorithm>

#include "ui/DialogUnits.h"
#include "ui/DropDownBox.h"
#include "ui/Resources.h"

namespace pellicor {
namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A caption as read aloud: without the mnemonic marker and surrounding blanks.
QString PlainCaption(std::string_view text) {
    QString caption = ToQString(text);
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption.trimmed();
}

bool IsInput(ControlKind kind) {
    return kind == ControlKind::Edit || kind == ControlKind::ComboBox ||
           kind == ControlKind::ListView;
}

bool IsLabel(const ControlTemplate& c) {
    return c.kind == ControlKind::Static && c.id == -1 && !c.text.empty();
}

// The static label of an input without a caption of its own: the label that stands right
// before it, either on its line to its left (nothing else in between) or just above its left
// edge. An input with no such label (an unlabelled list next to another) gets none.
const ControlTemplate* LabelFor(const DialogTemplate& tpl, const ControlTemplate& input) {
    constexpr int kLineHeight = 14;  // the height of one line of controls, in dialog units
    const int lineTop = input.y;
    const int lineBottom = input.y + std::min(input.cy, kLineHeight);

    const ControlTemplate* best = nullptr;
    int bestGap = 0;
    for (const ControlTemplate& c : tpl.controls) {
        if (&c == &input)
            continue;
        // A combo box's height is that of its opened list: its line is the closed box.
        const int middle = c.y + std::min(c.cy, kLineHeight) / 2;
        const bool onLine = middle >= lineTop && middle <= lineBottom;
        if (!onLine || c.x + c.cx > input.x + 1)
            continue;
        const int gap = input.x - (c.x + c.cx);
        if (best == nullptr || gap < bestGap) {
            best = &c;
            bestGap = gap;
        }
    }
    if (best != nullptr && IsLabel(*best))
        return best;

    constexpr int kAboveGap = 4;  // how far above the input a caption line may end
    constexpr int kIndent = 4;    // how far its left edge may be from the input's
    for (const ControlTemplate& c : tpl.controls) {
        if (!IsLabel(c))
            continue;
        const int gap = input.y - (c.y + c.cy);
        if (gap >= 0 && gap <= kAboveGap && std::abs(c.x - input.x) <= kIndent)
            return &c;
    }
    return nullptr;
}

QWidget* CreateControl(const ControlTemplate& c, const DialogUnits& units, QWidget* parent) {
    const QString text = ToQString(c.text);
    const QRect rect = units.toPixels(c.x, c.y, c.cx, c.cy);
    QWidget* widget = nullptr;

    switch (c.kind) {
        case ControlKind::Static: {
            auto* label = new QLabel(parent);
            // Plain text: status texts may carry port names the user typed.
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = label;
            break;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(parent);
            const int side = std::min(rect.width(), rect.height());
            label->setPixmap(LoadIconResource(kIconApplication).pixmap(side, side));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = label;
            break;
        }
        case ControlKind::GroupBox: {
            // Only a frame with a title: the controls inside are siblings, not children, and
            // clicks go through it to them.
            auto* box = new QGroupBox(text, parent);
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
            // The title sits on the frame's top line, as dialog group boxes are drawn, so the
            // frame starts half a text line below the rectangle's top and nothing inside it
            // touches the title.
            box->setStyleSheet(QStringLiteral(
                "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: "
                "0.5em; }"
                "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                " left: 6px; padding: 0 2px; }"));
            widget = box;
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(text, parent);
            button->setAutoDefault(true);
            button->setDefault(c.kind == ControlKind::DefPushButton);
            widget = button;
            break;
        }
        case ControlKind::AutoCheckBox:
            widget = new QCheckBox(text, parent);
            break;
        case ControlKind::Edit:
            if ((c.styles & style::kMultiLine) != 0) {
                auto* edit = new QPlainTextEdit(parent);
                edit->setReadOnly((c.styles & style::kReadOnly) != 0);
                edit->setVerticalScrollBarPolicy((c.styles & style::kVScroll) != 0
                                                     ? Qt::ScrollBarAlwaysOn
                                                     : Qt::ScrollBarAsNeeded);
                // Without horizontal auto-scroll the text wraps at the edit's width.
                edit->setLineWrapMode((c.styles & style::kAutoHScroll) != 0
                                          ? QPlainTextEdit::NoWrap
                                          : QPlainTextEdit::WidgetWidth);
                edit->setTabChangesFocus(true);
                widget = edit;
            } else {
                auto* edit = new QLineEdit(parent);
                edit->setReadOnly((c.styles & style::kReadOnly) != 0);
                widget = edit;
            }
            break;
        case ControlKind::ComboBox: {
            auto* combo = new DropDownBox(parent);
            combo->setEditable(false);
            combo->setInsertPolicy(QComboBox::InsertAtBottom);
            widget = combo;
            break;
        }
        case ControlKind::ListView: {
            // A view: the rows are a model's (the node lists are the core's).
            auto* list = new QTreeView(parent);
            list->setRootIsDecorated(false);
            list->setItemsExpandable(false);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setSelectionBehavior(QAbstractItemView::SelectRows);
            list->setAllColumnsShowFocus(true);
            list->setUniformRowHeights(true);
            list->setSortingEnabled(false);
            list->header()->setVisible(true);
            list->header()->setStretchLastSection(false);
            list->header()->setSectionsMovable(false);
            widget = list;
            break;
        }
    }

    if (c.kind == ControlKind::ComboBox) {
        // The template's height is that of the opened list; the closed box is one line high.
        auto* combo = static_cast<QComboBox*>(widget);
        const int closedHeight = combo->sizeHint().height();
        const int rowHeight = combo->fontMetrics().height() + 2;
        combo->setMaxVisibleItems(std::max(1, (rect.height() - closedHeight) / rowHeight));
        widget->setGeometry(rect.x(), rect.y(), rect.width(), closedHeight);
    } else {
        widget->setGeometry(rect);
    }

    widget->setObjectName(QStringLiteral("id%1").arg(c.id));
    // A control with text of its own (button, check box, group box, static text) is named by
    // that text as it stands at the moment, as Qt does by default, so assistive tools hear
    // "Close Port" once the caption says so. Only inputs get a fixed name, from their label.
    if ((c.styles & style::kDisabled) != 0)
        widget->setEnabled(false);
    if ((c.styles & style::kTabStop) == 0 && (widget->focusPolicy() & Qt::TabFocus) != 0) {
        widget->setFocusPolicy(Qt::ClickFocus);
    }
    widget->setHidden(!c.visible);
    return widget;
}

}  // namespace

TemplateDialog::TemplateDialog(int templateId, QWidget* parent)
    : QDialog(parent), template_(&DialogTemplateById(templateId)) {
    const DialogTemplate& tpl = *template_;
    setWindowTitle(ToQString(tpl.caption));
    setFont(TemplateFont(tpl.fontPointSize));
    setSizeGripEnabled(false);

    const DialogUnits units(font());
    setFixedSize(units.toPixels(tpl.cx, tpl.cy));

    std::vector<QWidget*> created;
    created.reserve(tpl.controls.size());
    for (const ControlTemplate& c : tpl.controls) {
        QWidget* widget = CreateControl(c, units, this);
        created.push_back(widget);
        if (c.id != -1 && !items_.contains(c.id))
            items_.insert(c.id, widget);
    }

    for (std::size_t i = 0; i < tpl.controls.size(); ++i) {
        const ControlTemplate& c = tpl.controls[i];
        if (c.kind == ControlKind::GroupBox)
            created[i]->lower();  // frames stay behind
        if (!IsInput(c.kind) || !c.text.empty())
            continue;
        if (const ControlTemplate* label = LabelFor(tpl, c)) {
            const auto at = static_cast<std::size_t>(label - tpl.controls.data());
            created[i]->setAccessibleName(PlainCaption(label->text));
            static_cast<QLabel*>(created[at])->setBuddy(created[i]);
        }
    }

    // Tab order is template order.
    QWidget* previous = nullptr;
    for (QWidget* widget : created) {
        if ((widget->focusPolicy() & Qt::TabFocus) == 0)
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }

    // The dialog manager's standard commands: id 1 (OK) accepts, id 2 (Cancel) rejects. Both
    // go through the virtual accept()/reject(), which a window overrides to act on them.
    if (auto* ok = item<QPushButton>(1)) {
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    }
    if (auto* cancel = item<QPushButton>(2)) {
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    }
}

QWidget* TemplateDialog::itemWidget(int id) const {
    return items_.value(id, nullptr);
}

}  // namespace pellicor
