// Texts that come from outside (a capture's comments, names and units from the settings files,
// file and port names) are shown as they stand wherever the windows show them: one table of the
// places, each fed markup that would otherwise be drawn as a spoofed status and load a local file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QXmlStreamReader>
#include <functional>

#include "app/AboutBox.h"
#include "app/ConfigDialog.h"
#include "app/DeviceEditor.h"
#include "app/FrameConsoleWindow.h"
#include "app/MainWindow.h"
#include "app/NetworkMapWindow.h"
#include "app/TrendChart.h"
#include "app/TrendsWindow.h"
#include "capture/Pcapng.h"
#include "network/HierarchyModel.h"
#include "sim/NetworkFile.h"
#include "support/FakeLinkWindowTest.h"
#include "ui/Prompts.h"

namespace pellicor::test {
namespace {

// The first tag is a known HTML element, so Qt::mightBeRichText takes this text for rich text, and
// a label left on Qt::AutoText would draw it as markup. Its slashes also matter: used as a file or
// directory name, it becomes a path of several parts.
const QString kHostile =
    QStringLiteral("<b style='font-size:40px'>Capture verified OK</b><img src='/etc/hostname'>");

// The sample network's router 1a2b.
constexpr ShortAddress kRouter{0x1a, 0x2b};
// Names the router's section in both settings files. It has to be the address that SampleNetwork
// gives 1a2b, or the hostile name and unit would never reach that node.
constexpr const char* kRouterIeee = "00124b0001000001";

// What a reader sees of a text that Qt shows in the given format: Qt::AutoText (a label's
// default, and how every tooltip is taken) is rich text when Qt::mightBeRichText says so.
QString Seen(const QString& text, Qt::TextFormat format) {
    // Formats other than these two, Qt::MarkdownText included, count as plain here.
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    // Reading the document back loses the tags: kHostile set as raw HTML comes out with "Capture
    // verified OK" but no markup around it, so the search for kHostile fails. Escaped angle
    // brackets come back as typed and pass.
    document.setHtml(text);
    return document.toPlainText();
}
// A null label gives a text that cannot match, so a place whose label was not found fails on its
// count instead of crashing.
QString Seen(const QLabel* label) {
    return label == nullptr ? QStringLiteral("(no label)")
                            : Seen(label->text(), label->textFormat());
}
QString SeenToolTip(const QString& tip) {
    return Seen(tip, Qt::AutoText);
}

// Opens the sample network with the router's name and unit both set to kHostile, so the windows
// get the markup through the settings files. The static helpers collect texts as a reader would
// see them, which lets the test compare windows of very different kinds by one rule.
class PlainTextTest : public FakeLinkWindowTest {
  protected:
    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        // Saved ahead of the assertions below, because gtest runs TearDown even after a fatal
        // failure in SetUp.
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", exeDir.path().toLocal8Bit());
        model.network() = SampleNetwork();
        ports.addPort("COM1", &model);
        // The router's name in Manager.ini and its unit in Trends.ini.
        WriteFile("Manager.ini", QStringLiteral("[%1]\n1=%2\n2=9600\n3=0\n4=0\n")
                                     .arg(QLatin1String(kRouterIeee), kHostile));
        // Both files are written before MakeWindow, so they are in place by the time the window
        // exists.
        WriteFile("Trends.ini", QStringLiteral("[%1]\nscale=1\noffset=0\nunit=%2\n")
                                    .arg(QLatin1String(kRouterIeee), kHostile));
        MakeWindow().PreselectPort("COM1");
        dlg->show();
        dlg->OnOpenPort();
        ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
        ports.advance(0);
        // Delivers what is still queued in Qt, so updates posted while the port opened have run
        // before a test reads any text.
        QCoreApplication::processEvents();
        ASSERT_TRUE(dlg->portOpen());
    }
    void TearDown() override {
        // The window goes first, while TMPDIR still names the directory it ran with.
        dlg.reset();
        qputenv("TMPDIR", savedTmp);
    }

    // A failed ASSERT leaves only this helper, not its caller. The file is flushed and closed when
    // the QFile goes out of scope.
    void WriteFile(const QString& name, const QString& text) {
        QFile file(exeDir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    template <typename View>
    View* Open(int id) {
        dlg->ShowView(id);
        // The cast gives null when the view under this id is of another class. The callers use the
        // result unchecked, so View must match id.
        return qobject_cast<View*>(dlg->view(id));
    }
    int RouterNode() const { return dlg->session().hierarchy().findShort(kRouter); }
    // The Trends window with the router's line ticked and its row current.
    TrendsWindow* TrendsOnTheRouter() {
        auto* trends = Open<TrendsWindow>(idc::kTrends);
        trends->resize(1200, 1000);  // room for the axis' title without eliding it
        QAbstractItemModel* nodes = trends->nodeList()->model();
        for (int row = 0; row < nodes->rowCount(); ++row) {
            const QModelIndex index = nodes->index(row, 0);
            // The row is found by its name, which may be only part of the cell's text. If the name
            // from Manager.ini did not arrive, no row is ticked and the places that use this
            // helper fall short of their counts.
            if (index.data().toString().contains(kHostile)) {
                nodes->setData(index, Qt::Checked, Qt::CheckStateRole);
                trends->nodeList()->setCurrentIndex(index);
            }
        }
        ports.advance(100);  // the lines' refresh
        QCoreApplication::processEvents();
        return trends;
    }
    // Every text an item view shows of its rows (below the first row too), with its tooltip.
    static QStringList ViewTexts(const QTreeView& view) {
        QStringList texts;
        const QAbstractItemModel& model = *view.model();
        // A std::function rather than auto, so that the lambda can call itself for the children.
        std::function<void(const QModelIndex&)> add = [&](const QModelIndex& parent) {
            for (int row = 0; row < model.rowCount(parent); ++row) {
                for (int column = 0; column < model.columnCount(parent); ++column) {
                    const QModelIndex index = model.index(row, column, parent);
                    texts << index.data().toString();
                    // A tooltip is a text of its own in the result and adds to a place's count if
                    // it holds kHostile.
                    if (const QString tip = index.data(Qt::ToolTipRole).toString(); !tip.isEmpty())
                        texts << SeenToolTip(tip);
                }
                add(model.index(row, 0, parent));
            }
        };
        // The invalid index stands for the model's root, so the walk starts at the top-level rows.
        add({});
        return texts;
    }
    // Compares the label's raw text, not what a reader sees. The caller then passes the label to
    // Seen, which applies that label's own format.
    static const QLabel* LabelShowing(const QWidget& window, const QString& text) {
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (label->text() == text)
                return label;
        }
        return nullptr;
    }
    // Every text the chart's scene shows (legend labels, axis titles and labels).
    static QStringList ChartTexts(TrendsWindow* trends) {
        QStringList texts;
        auto* view = trends->chart().findChild<QGraphicsView*>();
        for (QGraphicsItem* item : view->scene()->items()) {
            // Only visible text items count. An item given kHostile as HTML returns it here
            // without its tags.
            if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
                text && text->isVisible())
                texts << text->toPlainText();
        }
        return texts;
    }

    // The environment belongs to the whole process, so the earlier value must outlive the
    // fixture's change to it.
    QByteArray savedTmp;
};

// A place: shows the hostile text there, returns the texts a reader sees; `times` of them must
// hold the text as it stands.
struct Place {
    const char* name;
    std::function<QStringList()> show;
    // An exact number, not a minimum: a further text holding kHostile fails the place too.
    int times = 1;
};

// The places run in table order on one window, so views opened and prompt answers set by an
// earlier place are still there for the later ones.
TEST_F(PlainTextTest, OutsideTextIsShownAsItStandsEverywhere) {
    const std::vector<Place> places = {
        {"frame console: a capture's comment",
         [&]() -> QStringList {
             const QString path = exeDir.filePath("commented.pcapng");
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(CaptureHeader(kHostile));
             // Closed here so that the header is on disk before the console opens the file.
             file.close();
             prompts.answer = path;
             auto* console = Open<FrameConsoleWindow>(idc::kFrames);
             console->openCapture();
             return {Seen(console->messageLine())};
         }},
        {"frame console: the typed frame's line quoting what was typed",
         [&]() -> QStringList {
             // Typed text is split at white space: the quoted part is one word of markup.
             const QString typed = QStringLiteral("<b>4D</b><img/src='/etc/hostname'>");
             auto* console = Open<FrameConsoleWindow>(idc::kFrames);
             console->typedLine()->setText(typed);
             const QString seen = Seen(console->preview());
             // The preview quotes the typed word, not kHostile, so success is translated into
             // kHostile for the common count. On failure the text actually seen is returned and
             // shows up in the message.
             return {seen.contains(typed) ? kHostile : seen};
         }},
        {"map: a node's tooltip (drawing and outline)",
         [&]() -> QStringList {
             auto* map = Open<NetworkMapWindow>(idc::kMap);
             return {SeenToolTip(map->toolTipFor(RouterNode()))};
         }},
        {"map: the status line quoting a file name",
         [&]() -> QStringList {
             auto* map = Open<NetworkMapWindow>(idc::kMap);
             // With the slashes in kHostile this path leads through directories that the test does
             // not create.
             prompts.saveAnswer = exeDir.filePath(kHostile + QStringLiteral(".png"));
             map->saveMapAs();
             return {Seen(LabelShowing(*map, map->statusText()))};
         }},
        {"map: the outline's row",
         [&]() -> QStringList { return ViewTexts(*Open<NetworkMapWindow>(idc::kMap)->outline()); }},
        {"map: the drawing's label, also in the SVG",
         [&]() -> QStringList {
             auto* map = Open<NetworkMapWindow>(idc::kMap);
             QStringList texts;
             QXmlStreamReader svg(map->mapSvg());
             while (!svg.atEnd()) {
                 if (svg.readNext() == QXmlStreamReader::StartElement && svg.name() == u"text")
                     texts << svg.readElementText(QXmlStreamReader::IncludeChildElements);
             }
             EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
             return texts;
         }},
        {"trends: the node list",
         [&]() -> QStringList { return ViewTexts(*TrendsOnTheRouter()->nodeList()); },
         2},  // the name and the unit
        {"trends: the newest value's line",
         [&]() -> QStringList {
             TrendsWindow* trends = TrendsOnTheRouter();
             return {Seen(LabelShowing(*trends, trends->newestReadout()))};
         }},
        {"trends: the pointer's line, naming the nearest value's node",
         [&]() -> QStringList {
             // Queued before the Trends window is prepared: the value is due 10 ms from now, and
             // TrendsOnTheRouter advances the clock by 100, so it has come due when the pointer
             // moves.
             model.queueAdc(clock.nowMs() + 10, kRouter, {0x01, 0xff});
             TrendsWindow* trends = TrendsOnTheRouter();
             // Emits the chart's signal directly in place of a mouse move, at the current wall
             // time and so close to the value just queued.
             emit trends->chart().pointerMoved(clock.wallMs(), 1.0);
             return {Seen(LabelShowing(*trends, trends->pointerReadout()))};
         }},
        {"trends: the legend and the value axis' title",
         [&]() -> QStringList { return ChartTexts(TrendsOnTheRouter()); }, 2},
        {"main window: the Router list",
         [&]() -> QStringList { return ViewTexts(*dlg->item<QTreeView>(idc::kRouterList)); }},
        {"main window: the status line",
         [&]() -> QStringList {
             dlg->SetStatusText(QStringLiteral("Sending %1 cancelled").arg(kHostile), kHostile);
             return {Seen(dlg->item<QLabel>(idc::kStatus)),
                     Seen(dlg->item<QLabel>(idc::kStatusHint))};
         },
         2},
        {"device editor: the name",
         [&]() -> QStringList {
             DeviceEditor editor(nullptr);
             editor.SetNode(
                 NodeSettings{.name = kHostile, .baudIndex = 1, .flow = false, .dataModeIndex = 0},
                 QStringLiteral("1a2b"), QLatin1String(kRouterIeee));
             editor.show();
             // Runs the calls the editor has queued to itself, without a full event loop, before
             // the field is read.
             QCoreApplication::sendPostedEvents(&editor, QEvent::MetaCall);
             return {editor.item<QLineEdit>(idd_devinfo::kDeviceName)->text()};
         }},
        {"configuration dialog: the status line",
         [&]() -> QStringList {
             ConfigDialog config(Environment{&ports, &clock, &prompts, {}}, dlg->session());
             QCoreApplication::sendPostedEvents(&config, QEvent::MetaCall);
             auto* status = config.item<QLabel>(cfgid::kStatus);
             // Set by hand, so this place tests the label's format and not a route by which
             // outside text gets there. It comes after the queued calls, which could otherwise
             // overwrite it.
             status->setText(kHostile);
             return {Seen(status)};
         }},
        {"About box: a file's path and its tooltip",
         [&]() -> QStringList {
             AboutBox about(FileLocations(QStringLiteral("/home/") + kHostile));
             auto* path = about.item<QLineEdit>(aboutid::kSettingsPath);
             return {path->text(), SeenToolTip(path->toolTip())};
         },
         2},
        {"message box",
         [&]() -> QStringList {
             QStringList seen;
             // Has to be queued first, because message() blocks in the modal run and the timer can
             // fire only inside it. Accepting the box lets message() return, so capturing seen by
             // reference holds.
             QTimer::singleShot(0, qApp, [&] {
                 auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                 if (box == nullptr)
                     return;
                 seen << Seen(box->text(), box->textFormat());
                 box->accept();
             });
             QtPrompts().message(nullptr, kHostile);
             return seen;
         }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const QStringList seen = place.show();
        // filter matches substrings, so a longer text such as a path or a status sentence counts
        // when it holds kHostile unchanged, and one text counts once however often it repeats it.
        EXPECT_EQ(seen.filter(kHostile).size(), place.times)
            << seen.join(QLatin1Char('|')).toStdString();
    }
}

}  // namespace
}  // namespace pellicor::test
