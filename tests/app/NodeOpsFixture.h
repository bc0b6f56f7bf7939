#pragma once
// The main window on a FakeLink (see FakeLinkWindowTest) for the node operations: every write
// call is recorded with its time and can be made to fail.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "link/Clock.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/FakeLinkWindowTest.h"
#include "support/RecordingPrompts.h"
#include "support/WriteLog.h"

namespace pellicor::nodetest {

using test::ByteList;
using test::Pattern;
using test::Slice;
using test::Write;

class NodeOpsTest : public test::FakeLinkWindowTest {
  protected:
    static constexpr const char* kPort = "ttyFAKE0";

    NodeOpsTest() : FakeLinkWindowTest(1000) {}

    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        ports.addPort(kPort, &model);
        ASSERT_EQ(MakeWindow().routerList()->model()->columnCount(), 5);
        startMs = clock.nowMs();
    }

    void OpenPort(const WriteFaults& faults = {}) {
        ports.setWriteFaults(kPort, faults);
        ASSERT_FALSE(dlg->session().openPort(kPort, 1, 0, false).has_value());
        writesBefore = Link()->writes().size();  // a device may be opened again
    }
    FakeLink* Link() const { return ports.openDevice(kPort); }

    // The successful write calls since the port was opened, times relative to startMs.
    std::vector<Write> Writes() const { return test::OkWrites(Link(), writesBefore, startMs); }
    // Every write call since the port was opened, failed ones included.
    std::size_t WriteCalls() const {
        return Link() != nullptr ? Link()->writes().size() - writesBefore : 0;
    }
    // The bytes written successfully since the port was opened.
    ByteList Written() const {
        ByteList bytes;
        for (const Write& w : Writes())
            bytes.insert(bytes.end(), w.bytes.begin(), w.bytes.end());
        return bytes;
    }
    std::uint32_t Elapsed() const { return clock.nowMs() - startMs; }

    // Plays the event loop on the virtual clock until the running job (a send) has ended.
    void RunJob() {
        ASSERT_TRUE(ports.advanceUntil([this] { return !dlg->jobRunning(); }, 3600000));
    }
    // "Send", and the send to its end.
    void Send() {
        dlg->fileTransfer().OnSend();
        RunJob();
    }

    // A row at the top of a list, as the list views make them.
    static int AddRow(QTreeView* list, const QString& name, const QString& baud,
                      const QString& flow, const QString& shortAddress, const QString& ieee) {
        const int row = InsertTopRow(list, name);
        SetCellText(list, row, 1, baud);
        SetCellText(list, row, 2, flow);
        SetCellText(list, row, 3, shortAddress);
        SetCellText(list, row, 4, ieee);
        return row;
    }
    static void Select(QTreeView* list, int row) { SelectRow(list, row); }

    QString ExePath(const QString& name) const { return exeDir.path() + QLatin1Char('/') + name; }

    // End device 796f listed (and selected unless told otherwise), the destination of a send.
    void ListEndDevice(bool selected = true) {
        const int row =
            AddRow(dlg->endDeviceList(), "Node 1", "9600", "0", "796f", "00124b0001020304");
        if (selected)
            Select(dlg->endDeviceList(), row);
    }
    // A file "report.txt" of the given bytes, chosen in "File path:".
    void ChooseFile(const ByteList& bytes) {
        const QString path = ExePath("report.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        dlg->item<QLineEdit>(idc::kFilePath)->setText(path);
    }

    std::uint32_t startMs = 0;
    std::size_t writesBefore = 0;
};

// Runs fn on the modal dialog of type T once it is open and its posted fill has run. fn must end
// the dialog. The call is queued before the modal run starts.
template <class T>
void WhenModalOpen(std::function<void(T&)> fn) {
    QTimer::singleShot(0, qApp, [fn] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no modal dialog of the expected kind is open";
        // Queued once more: behind the fill that the dialog posted to itself when it opened.
        QMetaObject::invokeMethod(
            dialog, [fn, dialog] { fn(*dialog); }, Qt::QueuedConnection);
    });
}

}  // namespace pellicor::nodetest
