// The three views of the network beside the main window (map, trends, frame console) share one set
// of window rules: a button and a shortcut each, last in the tab order, never held back by a job;
// an ordinary top-level window of the main window that closing hides with its place and size
// kept; blocked, like the main window, while an application-modal dialog is open; closed by
// Escape and Ctrl+W, opened with the focus on the main content, which Tab and Shift+Tab leave; a
// window to assistive tools; sized and placed to fit the screen.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "app/FrameConsoleWindow.h"
#include "app/MainWindow.h"
#include "app/NetworkMapWindow.h"
#include "app/TrendsWindow.h"
#include "app/Views.h"
#include "sim/AdapterModel.h"
#include "support/FakeLinkWindowTest.h"

namespace pellicor::test {
namespace {

struct ViewCase {
    int id;
    const char* button;
    Qt::Key key;  // with Ctrl
    const char* title;
    QWidget* (*mainContent)(QWidget* view);  // takes the focus when the view opens
    const char* contentName;                 // what assistive tools call it
    QSize offscreenSize;  // opened on the 800 x 800 offscreen screen: 90 % of its width
};

const ViewCase kViews[] = {
    {1061,
     "Map",
     Qt::Key_M,
     "Network Map",
     [](QWidget* v) -> QWidget* { return qobject_cast<NetworkMapWindow*>(v)->outline(); },
     "Network outline",
     {720, 600}},
    {1062,
     "Trends",
     Qt::Key_T,
     "Trends",
     [](QWidget* v) -> QWidget* { return qobject_cast<TrendsWindow*>(v)->nodeList(); },
     "Nodes",
     {720, 560}},
    {1063,
     "Frames",
     Qt::Key_L,
     "Frames",
     [](QWidget* v) -> QWidget* { return qobject_cast<FrameConsoleWindow*>(v)->table(); },
     "Frames",
     {720, 560}},
};

// Counts the blocked and unblocked events a window is sent.
class BlockWatch final : public QObject {
  public:
    int blocked = 0;
    int unblocked = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowBlocked)
            ++blocked;
        else if (event->type() == QEvent::WindowUnblocked)
            ++unblocked;
        return false;
    }
};

class ViewsTest : public FakeLinkWindowTest {
  protected:
    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        model.setReplyDelay(5);
        model.addNode(SimNode({0x1a, 0x2b}, {1, 0, 0, 0, 0, 0x4b, 0x12, 0}, kTypeRouter), true);
        model.addNode(SimNode({0x79, 0x6f}, {2, 0, 0, 0, 0, 0x4b, 0x12, 0}, kTypeEndDevice), true);
        ports.addPort("COM1", &model);
        MakeWindow();
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
    }
};

TEST_F(ViewsTest, EachViewOpensFromItsButtonOrShortcutWhileAJobRunsAndComesBackAsItWasLeft) {
    // Open Port starts the discovery, a job, and the view buttons stay usable while it runs.
    dlg->item<QComboBox>(idc::kComPort)->setCurrentIndex(0);
    dlg->OnOpenPort();
    ASSERT_TRUE(dlg->jobRunning());

    // The three buttons come last in the template's tab order, in this order (the job's Cancel
    // button and the port box's editor are not the template's controls).
    QList<QWidget*> chain;
    for (QWidget* w = dlg->nextInFocusChain(); w != dlg.get(); w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->objectName().startsWith(QStringLiteral("id")))
            chain << w;
    }
    ASSERT_GE(chain.size(), 3);
    EXPECT_EQ(chain.mid(chain.size() - 3),
              (QList<QWidget*>{dlg->item<QPushButton>(1061), dlg->item<QPushButton>(1062),
                               dlg->item<QPushButton>(1063)}));

    for (const ViewCase& c : kViews) {
        SCOPED_TRACE(c.button);
        auto* button = dlg->item<QPushButton>(c.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.button);
        EXPECT_TRUE(button->isEnabled());
        ASSERT_EQ(dlg->view(c.id), nullptr);

        QApplication::setActiveWindow(dlg.get());
        QTest::keyClick(dlg.get(), c.key, Qt::ControlModifier);
        QWidget* view = dlg->view(c.id);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->windowTitle(), c.title);
        EXPECT_TRUE(view->isWindow());
        EXPECT_EQ(view->windowType(), Qt::Window);
        EXPECT_EQ(view->parentWidget(), dlg.get());
        EXPECT_TRUE(dlg->jobRunning());

        // Closed, it is hidden, not deleted; the button shows the same window, as it was left.
        view->resize(640, 430);
        const QSize size = view->size();
        view->close();
        EXPECT_FALSE(view->isVisible());
        button->click();
        EXPECT_EQ(dlg->view(c.id), view);
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->size(), size);
    }
    EXPECT_TRUE(dlg->jobRunning());
    ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
}

// An application-modal dialog (the device editor, the configuration dialog, a message box) blocks
// every view as it blocks the main window; closing it frees them again.
TEST_F(ViewsTest, AModalDialogBlocksEveryViewUntilItCloses) {
    BlockWatch watch[3];
    for (int k = 0; k < 3; ++k) {
        dlg->ShowView(kViews[k].id);
        ASSERT_NE(dlg->view(kViews[k].id), nullptr);
        dlg->view(kViews[k].id)->installEventFilter(&watch[k]);
    }
    BlockWatch mainWatch;
    dlg->installEventFilter(&mainWatch);

    QDialog modal(dlg.get());
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    QApplication::processEvents();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(kViews[k].button);
        EXPECT_EQ(watch[k].blocked, 1);
        EXPECT_EQ(watch[k].unblocked, 0);
    }
    EXPECT_EQ(mainWatch.blocked, 1);

    modal.close();
    QApplication::processEvents();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(kViews[k].button);
        EXPECT_EQ(watch[k].unblocked, 1);
    }
    EXPECT_EQ(mainWatch.unblocked, 1);
    for (int k = 0; k < 3; ++k)
        dlg->view(kViews[k].id)->removeEventFilter(&watch[k]);
    dlg->removeEventFilter(&mainWatch);
}

// Each view closes with Escape and with Ctrl+W, opens with the focus on its main content, which
// Tab and Shift+Tab leave (the arrows move inside it), and is a window named by its title to
// assistive tools.
TEST_F(ViewsTest, EachViewClosesWithEscapeOrCtrlWAndOpensOnItsMainContent) {
    // Discovered nodes and records, so the tables and outlines have rows to move through.
    dlg->item<QComboBox>(idc::kComPort)->setCurrentIndex(0);
    dlg->OnOpenPort();
    ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
    QApplication::processEvents();

    for (const ViewCase& c : kViews) {
        SCOPED_TRACE(c.button);
        dlg->ShowView(c.id);
        QWidget* view = dlg->view(c.id);
        ASSERT_NE(view, nullptr);
        QApplication::setActiveWindow(view);
        QWidget* content = c.mainContent(view);
        EXPECT_EQ(QApplication::focusWidget(), content);
        EXPECT_EQ(content->accessibleName(), c.contentName);

        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(view);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->role(), QAccessible::Window);
        EXPECT_EQ(window->text(QAccessible::Name), c.title);

        // From a cell inside (not the first nor the last), Tab and Shift+Tab leave.
        auto* items = qobject_cast<QAbstractItemView*>(content);
        ASSERT_NE(items, nullptr);
        const QAbstractItemModel* rows = items->model();
        // The second row's second cell (in the outline: of the adapter's first node).
        const QModelIndex inside =
            rows->rowCount() >= 2 ? rows->index(1, 1) : rows->index(0, 0, rows->index(0, 0));
        ASSERT_TRUE(inside.isValid());
        items->setCurrentIndex(inside);
        QTest::keyClick(content, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), content) << "Tab leaves the main content";
        content->setFocus();
        items->setCurrentIndex(inside);
        QTest::keyClick(content, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(QApplication::focusWidget(), content) << "Shift+Tab leaves it";

        for (const QKeyCombination keys :
             {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
            dlg->ShowView(c.id);
            QApplication::setActiveWindow(view);
            ASSERT_TRUE(view->isVisible());
            QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
            EXPECT_FALSE(view->isVisible()) << QKeySequence(keys).toString().toStdString();
        }
    }
}

// The offscreen screen is 800 x 800: every view opens within 90 % of it and fits an 800 x 600
// screen; shown again after it was left off the screen (a larger screen that went away), it comes
// back onto this one.
TEST_F(ViewsTest, EachViewFitsTheScreenAndComesBackOntoIt) {
    const QRect available = dlg->screen()->availableGeometry();
    ASSERT_EQ(available.size(), QSize(800, 800));
    for (const ViewCase& c : kViews) {
        SCOPED_TRACE(c.button);
        dlg->ShowView(c.id);
        QWidget* view = dlg->view(c.id);
        EXPECT_EQ(view->size(), c.offscreenSize);
        EXPECT_LE(view->minimumSizeHint().width(), 720);
        EXPECT_LE(view->minimumSizeHint().height(), 540);

        view->close();
        view->setGeometry(2600, 1300, 1700, 1000);  // where a 4K screen held it
        dlg->ShowView(c.id);
        EXPECT_TRUE(available.contains(view->frameGeometry()))
            << view->frameGeometry().x() << "," << view->frameGeometry().y() << " "
            << view->frameGeometry().width() << "x" << view->frameGeometry().height();
    }
}

TEST(ViewSize, ItsOwnSizeWhereItFitsElseNinetyPercentOfTheScreen) {
    struct Case {
        const char* screen;
        QRect available;
        QSize wanted;
        QSize minimum;
        QSize expected;
    };
    const Case cases[] = {
        {"full HD", {0, 0, 1920, 1050}, {1200, 560}, {700, 400}, {1200, 560}},
        {"1366 x 768 laptop", {0, 32, 1366, 736}, {1200, 560}, {700, 400}, {1200, 560}},
        {"1280 x 800", {0, 0, 1280, 770}, {1200, 560}, {700, 400}, {1152, 560}},
        {"1600 x 1200 at 2x", {0, 0, 800, 570}, {1000, 600}, {700, 400}, {720, 513}},
        {"second screen", {1920, 0, 1024, 740}, {1000, 560}, {700, 400}, {921, 560}},
        {"smaller than the minimum", {0, 0, 640, 460}, {1000, 560}, {700, 400}, {640, 414}},
        {"no screen", {}, {1000, 600}, {700, 400}, {1000, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(ViewSize(c.wanted, c.minimum, c.available), c.expected);
    }
}

TEST(PlaceOnScreen, AFrameOffTheScreenOrLargerThanItIsMovedAndShrunkOntoIt) {
    struct Case {
        const char* what;
        QRect frame;
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {"inside stays", {100, 80, 1000, 600}, {0, 0, 1920, 1050}, {100, 80, 1000, 600}},
        {"from a larger screen", {2600, 1300, 1700, 1000}, {0, 0, 1366, 736}, {0, 0, 1366, 736}},
        {"off the right edge", {1500, 100, 1000, 600}, {0, 0, 1920, 1050}, {920, 100, 1000, 600}},
        {"above a top panel", {200, 0, 800, 500}, {0, 32, 1366, 736}, {200, 32, 800, 500}},
        {"left of a second screen",
         {100, 50, 900, 500},
         {1920, 0, 1024, 740},
         {1920, 50, 900, 500}},
        {"taller than the screen", {10, 10, 700, 900}, {0, 0, 800, 570}, {10, 0, 700, 570}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceOnScreen(c.frame, c.available), c.expected);
    }
}

}  // namespace
}  // namespace pellicor::test
