// No Alt key is used twice in one window: over every window and dialog of the program (the main
// window and its menus, the configuration dialog, the device editor, the About box, the three
// views and their menus, the history dialog, the message box and the file dialogs), the mnemonics
// of one scope (the window's buttons, labels with a buddy, group boxes, tabs and menu bar titles;
// or one menu's items) are all different.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "app/AboutBox.h"
#include "app/ConfigDialog.h"
#include "app/DeviceEditor.h"
#include "app/MainWindow.h"
#include "sim/AdapterModel.h"
#include "support/FakeLinkWindowTest.h"
#include "ui/Prompts.h"

namespace pellicor::test {
namespace {

// The key of a caption's mnemonic ("Sen&d": d), lower case; null when it has none ("&&" is an
// ampersand).
QChar Mnemonic(const QString& text) {
    for (qsizetype k = 0; k + 1 < text.size(); ++k) {
        if (text[k] != QLatin1Char('&'))
            continue;
        if (text[k + 1] == QLatin1Char('&')) {
            ++k;
            continue;
        }
        return text[k + 1].toLower();
    }
    return {};
}

TEST(Mnemonic, IsTheLetterAfterASingleAmpersand) {
    EXPECT_EQ(Mnemonic("Sen&d"), QChar('d'));
    EXPECT_EQ(Mnemonic("&File"), QChar('f'));
    EXPECT_EQ(Mnemonic("Save && &Quit"), QChar('q'));
    EXPECT_EQ(Mnemonic("Save && Quit"), QChar());
    EXPECT_EQ(Mnemonic("Open Port"), QChar());
}

// One scope's captions by their key: "window: Frames" -> {'f': ["&Frame (hex):", "&File"]}.
using Scopes = std::map<QString, std::map<QChar, QStringList>>;

void Add(Scopes& scopes, const QString& scope, const QString& caption) {
    const QChar key = Mnemonic(caption);
    if (!key.isNull())
        scopes[scope][key] << caption;
}

void CollectMenu(Scopes& scopes, const QString& name, const QMenu* menu) {
    const QString scope = QStringLiteral("%1 > menu %2").arg(name, menu->title());
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            Add(scopes, scope, action->text());
    }
}

// The window's own scope and one scope per menu it holds.
void CollectWindow(Scopes& scopes, const QString& name, QWidget* window) {
    const QString scope = QStringLiteral("%1").arg(name);
    scopes[scope];  // listed even when it has no mnemonic at all
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            CollectMenu(scopes, name, menu);
            continue;
        }
        if (w->window() != window)
            continue;  // another window (a view of the main window)
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            Add(scopes, scope, button->text());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->buddy() != nullptr)
                Add(scopes, scope, label->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            Add(scopes, scope, group->title());
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (const QAction* action : bar->actions())
                Add(scopes, scope, action->text());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int k = 0; k < tabs->count(); ++k)
                Add(scopes, scope, tabs->tabText(k));
        }
    }
}

// Collects the pop-up menu or modal dialog that `open` shows (and runs until it closes), then
// closes it.
void CollectWhileOpen(Scopes& scopes, const QString& name, const std::function<void()>& open) {
    bool seen = false;
    QTimer::singleShot(0, qApp, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(popup))
                CollectMenu(scopes, name, menu);
            seen = true;
            popup->close();
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            CollectWindow(scopes, name, modal);
            seen = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    open();
    EXPECT_TRUE(seen) << name.toStdString() << " did not open";
}

class AltKeysTest : public FakeLinkWindowTest {
  protected:
    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        model.addNode(SimNode({0x1a, 0x2b}, {1, 0, 0, 0, 0, 0x4b, 0x12, 0}, kTypeRouter), true);
        ports.addPort("COM1", &model);
        MakeWindow();
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
    }
};

TEST_F(AltKeysTest, NoWindowOrMenuUsesAnAltKeyTwice) {
    Scopes scopes;

    CollectWindow(scopes, QStringLiteral("main window"), dlg.get());
    CollectWhileOpen(scopes, QStringLiteral("main window's menu"), [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                dlg->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(dlg.get(), &event);
    });
    {
        const std::unique_ptr<QMenu> menu(dlg->logPanel().messageLog().createContextMenu());
        CollectMenu(scopes, QStringLiteral("the log"), menu.get());
    }

    ConfigDialog config(dlg->env(), dlg->session(), dlg.get());
    CollectWindow(scopes, QStringLiteral("configuration dialog"), &config);
    DeviceEditor editor(dlg.get());
    CollectWindow(scopes, QStringLiteral("device editor"), &editor);
    AboutBox about(FileLocations(exeDir.path()), dlg.get());
    CollectWindow(scopes, QStringLiteral("About box"), &about);

    for (const auto& [id, name] :
         {std::pair{idc::kMap, "Network Map"}, std::pair{idc::kTrends, "Trends"},
          std::pair{idc::kFrames, "Frames"}}) {
        dlg->ShowView(id);
        ASSERT_NE(dlg->view(id), nullptr);
        CollectWindow(scopes, QString::fromLatin1(name), dlg->view(id));
    }
    // The Trends window's "History…" (the main window keeps a history beside Manager.ini).
    QPushButton* history = nullptr;
    for (QPushButton* button : dlg->view(idc::kTrends)->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("&History…"))
            history = button;
    }
    ASSERT_NE(history, nullptr);
    CollectWhileOpen(scopes, QStringLiteral("History dialog"), [&] { history->click(); });

    QtPrompts qtPrompts;
    CollectWhileOpen(scopes, QStringLiteral("message box"),
                     [&] { qtPrompts.message(dlg.get(), QStringLiteral("Open port error!!")); });
    CollectWhileOpen(scopes, QStringLiteral("Open dialog"), [&] {
        qtPrompts.openFileName(dlg.get(), QStringLiteral("txt"), {QStringLiteral("All Files (*)")});
    });
    CollectWhileOpen(scopes, QStringLiteral("Save As dialog"), [&] {
        qtPrompts.saveFileName(dlg.get(), QStringLiteral("a.txt"), QStringLiteral("txt"),
                               {QStringLiteral("All Files (*)")});
    });

    for (const char* window :
         {"main window", "configuration dialog", "device editor", "About box", "Network Map",
          "Trends", "Frames", "message box", "Open dialog", "Save As dialog"}) {
        EXPECT_TRUE(scopes.count(QString::fromLatin1(window))) << window << " was not looked at";
    }
    for (const auto& [scope, keys] : scopes) {
        for (const auto& [key, captions] : keys) {
            EXPECT_EQ(captions.size(), 1)
                << scope.toStdString() << ": Alt+" << QString(key).toUpper().toStdString() << " is "
                << captions.join(QStringLiteral(", ")).toStdString();
        }
    }
    // The menus were looked at too.
    EXPECT_TRUE(scopes.count(QStringLiteral("Frames > menu &File")));
    EXPECT_TRUE(scopes.count(QStringLiteral("the log > menu ")));
}

}  // namespace
}  // namespace pellicor::test
