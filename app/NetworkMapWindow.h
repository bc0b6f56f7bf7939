#pragma once
// "Network Map": the network as a picture beside the same hierarchy as an outline, both views of
// the session's HierarchyModel, live (they fill while discovery runs, take announcements and
// renames, and are emptied by Close Port and Refresh with the lists).
//
// Selection is one, the main window's NodeSelection: choosing a node in the outline or the
// drawing selects it, and the lists choose its row as a click on it does (the row is selected and
// its list becomes the destination of Digital and ADC; a node with rows in both lists uses the
// list of its device type); a row selected in a list selects its node here. Double click or
// Enter opens the device editor on the node's row; a node without a row opens nothing and the
// status line says so. The outline is what keyboards and screen readers use: Tab
// reaches it, the arrow keys move between nodes. The drawing zooms with the wheel, Ctrl+plus and
// Ctrl+minus, pans by dragging or with the arrow keys, and "Fit" (Ctrl+0) shows it all, or as much
// as fits while labels can still be read (the rest scrolls). When a discovery's nodes are in, the
// drawing shows the adapter. "Save Map As…" writes PNG or SVG; Ctrl+C copies the picture (as an
// image and as SVG).

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QGraphicsScene;
class QTreeView;

namespace pellicor {

class MainWindow;
class MapDrawing;
class MapView;
class MapItem;
class AdapterSession;
class NodeSelection;

class NetworkMapWindow final : public QWidget {
    Q_OBJECT
  public:
    explicit NetworkMapWindow(MainWindow& owner);
    ~NetworkMapWindow() override;

    // ---- What the user does (also through the controls and keys) ----
    // A click on the node (-1: the adapter) in the drawing or the outline.
    void chooseNode(int node);
    // A double click or Enter on the node.
    void openNode(int node);
    void zoomBy(double factor);
    void fit();
    // "Save Map As…": asks for the file, then writes it (PNG or SVG by its suffix).
    void saveMapAs();
    // Writes the picture to the file: SVG for a ".svg" name, PNG otherwise. On failure the error
    // says which file and why.
    bool saveMap(const QString& path, QString* error);
    // Ctrl+C: the picture to the clipboard, as an image and as SVG.
    void copyMap();

    // ---- What it shows ----
    QTreeView* outline() const { return outline_; }
    QWidget* drawingView() const;
    const MapDrawing& drawing() const { return *drawing_; }
    // The selected node (-1: the adapter), or MapDrawing::kNoNode.
    int selectedNode() const { return selected_; }
    double zoom() const;
    QString statusText() const;
    // What hovering over the node shows (also the outline's tooltip).
    QString toolTipFor(int node) const;
    // The picture at 100 %, as PNG draws it and as SVG.
    QImage mapImage() const;
    QByteArray mapSvg() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void ConnectModel();
    void ConnectSelection();
    // Draws the hierarchy again (after any change of the model).
    void Relayout();
    // Scrolls the drawing to the adapter's box, across to its middle.
    void ShowAdapter();
    // Shows the node as the selected one in the outline and the drawing, nothing else.
    void ShowSelected(int node);
    void SetStatus(const QString& text);
    void ShowCount();

    MainWindow& owner_;
    AdapterSession& session_;
    NodeSelection& nodeSelection_;
    std::unique_ptr<MapDrawing> drawing_;
    QGraphicsScene* scene_ = nullptr;
    MapItem* item_ = nullptr;
    MapView* view_ = nullptr;
    QTreeView* outline_ = nullptr;
    QLabel* status_ = nullptr;
    QString message_;             // of the last action, shown until the next
    int selected_;                // the selection's node as shown (MapDrawing::kNoNode: none)
    bool syncing_ = false;        // a selection being shown: the outline's moves choose nothing
    bool modelChanging_ = false;  // rows leaving: the outline's current moves on its own
};

}  // namespace pellicor
