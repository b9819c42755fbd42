#pragma once

#include "platform/mapengine/Engine.h"

#include <QImage>
#include <QListWidget>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QRubberBand;

namespace vardel::desktop {

// What a click on the map does.
enum class TMapTool { mtPan, mtZoomRect, mtIdentify, mtPick };
const char* MapToolName(TMapTool tool);

// One map window of the engine drawn by the engine itself at the view's size. The view is the window on
// the screen: its size in inches follows the widget, and resizing keeps the scale. Dragging pans, the wheel
// zooms about the pointer, the rectangle tool zooms to a rectangle (a click zooms in twice), identify tells
// the objects under the pointer, pick hands the map point to its receiver.
class TMapView : public QWidget {
public:
    explicit TMapView(QWidget* parent = nullptr);

    // Shows window `id` of `engine` (nullptr or 0: none).
    void ShowWindow(mapengine::TMapEngine* engine, int id);
    int WindowId() const { return windowId_; }
    mapengine::TMapWindow* Window() const;   // nullptr when none is shown or it was closed

    void SetTool(TMapTool tool) { tool_ = tool; }
    TMapTool Tool() const { return tool_; }

    // Draws the window anew as its tables and settings are now.
    void Redraw();
    void ZoomWhole();                             // every object of the visible layers
    void ZoomAt(QPointF pixel, double factor);    // factor above 1 zooms in; the point under `pixel` stays
    void ZoomToRect(const QRect& pixels);
    void PanBy(QPoint pixels);                    // the picture moves by `pixels`

    mapengine::TXY ToMap(QPointF pixel) const;
    double Scale() const;                         // pixels per coordinate unit
    const QImage& Picture() const { return picture_; }
    const std::string& Problem() const { return problem_; }   // why the last drawing failed

    std::function<void(const std::vector<mapengine::TMapEngine::THit>&)> OnIdentify;
    std::function<void(mapengine::TXY)> OnPick;
    std::function<void(mapengine::TXY)> OnPointer;   // the map point under the pointer
    std::function<void()> OnViewChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    mapengine::TMapEngine* engine_ = nullptr;
    int windowId_ = 0;
    TMapTool tool_ = TMapTool::mtPan;
    QImage picture_;
    std::string problem_;
    QPoint pressed_, dragged_;
    bool dragging_ = false;
    bool fitPending_ = false;   // the whole plan was asked for before the view had its size
    QRubberBand* band_ = nullptr;

    double Dpi() const;
    void SizeWindow(mapengine::TMapWindow& window) const;   // the engine's window takes the view's size
    void Changed();
};

// The layers of the view's window, top first, each with its visibility.
class TLayerList : public QListWidget {
public:
    explicit TLayerList(TMapView& view, QWidget* parent = nullptr);
    void Refresh();   // anew from the window

private:
    TMapView& view_;
    bool filling_ = false;
};

} // namespace vardel::desktop
