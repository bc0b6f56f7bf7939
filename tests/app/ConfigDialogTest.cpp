// The dialog's start, its lists, its line configuration and its key filter.

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "app/MainWindow.h"

#include "ConfigFixture.h"

namespace pellicor::test {
namespace {

// Drives the configuration dialog with posted events, key presses and clicks, and reads the result
// from its widgets. The dialog fills its lists from a call it posts to itself: the fixture's
// Open() delivers that call at once, while the first test delivers it by hand to see the state
// before it. Ports are added before the dialog is made. The key filter is first checked as a plain
// function, then through real fields, and the last test reaches the dialog through the main
// window's modal call.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

TEST_F(ConfigDialogTest, StartsEmptyAndFillsItsListsFromTheEventLoop) {
    ports.addPort("COM3", nullptr);
    ports.addPort("COM1", nullptr);
    // Made directly and not with Open(), which would also deliver the posted fill and so hide the
    // empty state checked next.
    dialog = std::make_unique<ConfigDialog>(Environment{&ports, &clock, &prompts, {}}, session);

    EXPECT_EQ(dialog->windowTitle(), "ZigBee Configurate");
    EXPECT_EQ(text(cfgid::kStatus), "");
    EXPECT_FALSE(enabled(cfgid::kSetAll));
    EXPECT_EQ(edit(cfgid::kPanId)->maxLength(), 4);
    // The stored index is 5 although the box will show 9600, which is index 1 of its list: the
    // stored line settings and the selection in the boxes are separate values.
    EXPECT_EQ(dialog->storedBaudIndex(), 5);
    EXPECT_EQ(dialog->storedDataModeIndex(), 0);
    EXPECT_EQ(combo(cfgid::kComPort)->count(), 0) << "the lists wait for the posted fill";

    // Delivers just the queued calls addressed to this dialog, so the fill runs without a turn of
    // the whole event loop.
    QCoreApplication::sendPostedEvents(dialog.get(), QEvent::MetaCall);

    EXPECT_EQ(Items(combo(cfgid::kComPort)), QStringList({"COM3", "COM1"}));
    EXPECT_EQ(combo(cfgid::kComPort)->currentIndex(), -1);
    EXPECT_EQ(combo(cfgid::kComPort)->currentText(), "");
    EXPECT_EQ(Items(combo(cfgid::kBaudRate)),
              QStringList({"4800", "9600", "19200", "38400", "57600", "115200"}));
    EXPECT_EQ(combo(cfgid::kBaudRate)->currentText(), "9600");
    EXPECT_EQ(Items(combo(cfgid::kDataMode)),
              QStringList({"8,N,1", "8,N,2", "8,E,1", "8,E,2", "8,O,1", "8,O,2"}));
    EXPECT_EQ(combo(cfgid::kDataMode)->currentText(), "8,N,1");
    const QStringList channels = Items(combo(cfgid::kChannel));
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(channels.size(), 16);
    // An item is the channel number and a mask with the bit of that number set: 1 << 11 is 0x800,
    // 1 << 15 is 0x8000 and 1 << 26 is 0x04000000. Channels 11 to 26 make 16 items, so index 4 is
    // channel 15.
    EXPECT_EQ(channels.front(), "11-0x00000800");
    EXPECT_EQ(channels[4], "15-0x00008000");
    EXPECT_EQ(channels.back(), "26-0x04000000");
    EXPECT_EQ(combo(cfgid::kChannel)->currentIndex(), -1);
}

// Sends one key press to a widget as the keyboard would.
void Press(QWidget* target, int key, const QString& text = {},
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack. The
    // target needs no focus, and a key it ignores is passed on to its parent widget, which is how
    // a key pressed in a field can reach the dialog.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
}

TEST_F(ConfigDialogTest, KeyFilterLetsOnlyHexDigitsInsertAndDeleteThrough) {
    struct Case {
        int key;
        const char* text;
        Qt::KeyboardModifiers modifiers;
        bool passes;
    };
    // The decision depends on the modifiers too. Digits pass from the main keys, but 5 from the
    // keypad is refused, and X passes with Alt held although it is no hex digit.
    const Case cases[] = {
        {Qt::Key_0, "0", Qt::NoModifier, true},
        {Qt::Key_9, "9", Qt::NoModifier, true},
        {Qt::Key_A, "a", Qt::NoModifier, true},
        {Qt::Key_F, "F", Qt::ShiftModifier, true},
        {Qt::Key_Insert, "", Qt::NoModifier, true},
        {Qt::Key_Delete, "", Qt::NoModifier, true},
        {Qt::Key_G, "g", Qt::NoModifier, false},
        {Qt::Key_Z, "Z", Qt::ShiftModifier, false},
        {Qt::Key_Space, " ", Qt::NoModifier, false},
        {Qt::Key_Backspace, "", Qt::NoModifier, false},
        {Qt::Key_Return, "\r", Qt::NoModifier, false},
        {Qt::Key_Escape, "", Qt::NoModifier, false},
        {Qt::Key_Tab, "\t", Qt::NoModifier, false},
        {Qt::Key_Left, "", Qt::NoModifier, false},
        {Qt::Key_F1, "", Qt::NoModifier, false},
        {Qt::Key_5, "5", Qt::KeypadModifier, false},
        {Qt::Key_Exclam, "!", Qt::ShiftModifier, false},
        {Qt::Key_X, "", Qt::AltModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text column does not enter the decision; it only names the case in the trace.
        EXPECT_EQ(ConfigKeyPasses(c.key, c.modifiers), c.passes) << c.key;
    }
}

TEST_F(ConfigDialogTest, PanIdFieldTakesHexOnlyAndAtMostFourCharacters) {
    Open();
    dialog->show();
    QLineEdit* pan = edit(cfgid::kPanId);

    Press(pan, Qt::Key_1, "1");
    Press(pan, Qt::Key_A, "a");
    Press(pan, Qt::Key_G, "g");
    Press(pan, Qt::Key_Space, " ");
    // Two refused keys lie between "a" and "C", so "1aC" shows that they left neither a character
    // nor a moved cursor behind.
    Press(pan, Qt::Key_C, "C", Qt::ShiftModifier);
    EXPECT_EQ(pan->text(), "1aC");

    Press(pan, Qt::Key_Backspace);
    EXPECT_EQ(pan->text(), "1aC") << "Backspace does nothing";
    Press(pan, Qt::Key_2, "2");
    Press(pan, Qt::Key_3, "3");
    EXPECT_EQ(pan->text(), "1aC2") << "a fifth character is refused";

    // With the cursor behind the "1", Delete removes the "a" to its right: "1aC2" becomes "1C2".
    pan->setCursorPosition(1);
    Press(pan, Qt::Key_Delete);
    EXPECT_EQ(pan->text(), "1C2") << "Delete works";
}

TEST_F(ConfigDialogTest, EnterAndEscDoNothingWhileAltF4AndOkClose) {
    ports.addPort("COM1", nullptr);
    Open();
    dialog->show();
    // The keys go to a text field, to the OK button and to the dialog itself, because a plain
    // QDialog would act on Enter through its default button and on Esc by rejecting.
    for (QWidget* target : {static_cast<QWidget*>(edit(cfgid::kPanId)),
                            dialog->itemWidget(cfgid::kOk), static_cast<QWidget*>(dialog.get())}) {
        Press(target, Qt::Key_Return, "\r");
        // Qt gives the keypad's Enter a key code of its own, so it has to be tried besides Return.
        Press(target, Qt::Key_Enter, "\r", Qt::KeypadModifier);
        Press(target, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible()) << target->objectName().toStdString();
    }
    // The typed port path: the characters of a device path go in, Enter and Esc still do not end
    // the dialog.
    if (QLineEdit* path = combo(cfgid::kComPort)->lineEdit()) {
        for (QChar ch : QStringLiteral("/dev/pts/7")) {
            // Qt's codes for digits and capital letters are consecutive: "7" gives Key_0 + 7 and
            // "d" gives Key_A + 3. The slash has its own code, and the text sent along keeps the
            // lower case.
            const int key = ch.isDigit() ? Qt::Key_0 + ch.digitValue()
                            : ch == u'/' ? int(Qt::Key_Slash)
                                         : Qt::Key_A + (ch.toUpper().unicode() - u'A');
            Press(path, key, QString(ch));
        }
        EXPECT_EQ(path->text(), "/dev/pts/7");
        Press(path, Qt::Key_Return, "\r");
        Press(path, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
    }

    Press(edit(cfgid::kPanId), Qt::Key_F4, {}, Qt::AltModifier);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    // Closing has only hidden the dialog, so the same object can be shown again to try OK; the new
    // result then replaces Rejected.
    dialog->show();
    dialog->item<QPushButton>(cfgid::kOk)->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(ConfigDialogTest, ConfigurationButtonRunsTheDialogModallyOnTheWindowsPorts) {
    ports.addPort("COM3", nullptr);
    QTemporaryDir exeDir;
    MainWindow window(Environment{&ports, &clock, &prompts, exeDir.path()});
    bool seen = false;
    // Queued before OnConfiguration(), which returns only when the dialog has ended; the timer
    // fires inside the dialog's own event loop.
    QTimer::singleShot(0, qApp, [&] {
        auto* config = qobject_cast<ConfigDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(config, nullptr);
        // Behind the fill that the dialog posted to itself.
        QMetaObject::invokeMethod(
            config,
            [&, config] {
                seen = true;
                EXPECT_EQ(config->parentWidget(), &window);
                EXPECT_EQ(config->item<QComboBox>(cfgid::kComPort)->itemText(0), "COM3");
                // Ends the modal loop, so that OnConfiguration() returns to the test.
                config->item<QPushButton>(cfgid::kOk)->click();
            },
            Qt::QueuedConnection);
    });
    window.OnConfiguration();
    // Proves that the inner call ran at all; without it the expectations inside could be skipped
    // unnoticed.
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace pellicor::test
