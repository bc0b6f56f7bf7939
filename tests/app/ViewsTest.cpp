// The three views of the network beside the main window (map, trends, frame console) share one set
// of window rules: a button and a shortcut each, last in the tab order, never held back by a job;
// an ordinary top-level window of the main window that closing hides with its place and size
// kept; blocked, like the main window, while an application-modal dialog is open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include "app/CPellicorDlg.h"
#include "sim/AdapterModel.h"
#include "support/FakeLinkWindowTest.h"

namespace pellicor::test {
namespace {

struct ViewCase {
    int id;
    const char* button;
    Qt::Key key;  // with Ctrl
    const char* title;
};

const ViewCase kViews[] = {
    {1061, "Map", Qt::Key_M, "Network Map"},
    {1062, "Trends", Qt::Key_T, "Trends"},
    {1063, "Frames", Qt::Key_L, "Frames"},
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

}  // namespace
}  // namespace pellicor::test
