/*
 * Draws one map window of the engine inside a widget and turns mouse and wheel input into changes
 * of that window's center and zoom. The view stores only the engine and the window id; the window
 * itself, with its center, zoom, size and layers, is looked up in the engine on every use, so a
 * window that was closed simply makes Window() null. Redraw has the engine render into a QImage
 * through TImageRows and keeps either the picture or the error text for paintEvent. Every
 * navigation step ends in Changed, which redraws and calls OnViewChanged. TLayerList shows the
 * window's layers as checkable items and writes their visibility back.
 */
#include "desktop/MapView.h"

#include "platform/os/Error.h"
#include "platform/raster/ImageWriter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QWheelEvent>

#include <cmath>
#include <cstring>

namespace vardel::desktop {

namespace {

// The engine's rows (0x00RRGGBB words) straight into a screen image of the same layout.
class TImageRows : public raster::IImageWriter {
public:
    explicit TImageRows(QImage& image) : image_(image) {}
    // Each row copies width × 4 bytes from a source row that may be wider (stride); next_ carries
    // over between calls, so rows can come in several batches, and rows past the image height are
    // dropped.
    void WriteRows(const unsigned char* rows, int stride, int count) override
    {
        const size_t bytes = static_cast<size_t>(image_.width()) * 4;
        for (int i = 0; i < count && next_ < image_.height(); ++i, ++next_)
            std::memcpy(image_.scanLine(next_), rows + static_cast<size_t>(i) * stride, bytes);
    }
    void Finish() override {}

private:
    QImage& image_;
    int next_ = 0;
};

// Zoom is divided by 1.25 per notch, and by 1.25^n for n notches.
constexpr double kWheelStep = 1.25;   // one notch of the wheel
// A release less than 4 pixels (Manhattan) from the press counts as a click; a zoom rectangle
// under 4 pixels both ways becomes a ×2 zoom at its center.
constexpr int kClickSlack = 4;        // pixels a click may move and stay a click
// Divided by Scale() to give the identify reach in map units.
constexpr double kPointerReach = 4;   // pixels around the pointer that identify takes

} // namespace

const char* MapToolName(TMapTool tool)
{
    switch (tool) {
    case TMapTool::mtPan: return "Перемещение";
    case TMapTool::mtZoomRect: return "Увеличение рамкой";
    case TMapTool::mtIdentify: return "Информация об объекте";
    case TMapTool::mtPick: return "Лист в точке карты";
    }
    // Reached only for a value outside the four tools.
    return "";
}

TMapView::TMapView(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumSize(200, 150);
    // paintEvent always fills the whole rectangle, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

mapengine::TMapWindow* TMapView::Window() const
{
    // Looked up each time, so a window closed in the engine gives null and is never kept dangling.
    return engine_ && windowId_ ? engine_->FindMapWindow(windowId_) : nullptr;
}

// Falls back to 96 when the screen reports no DPI.
double TMapView::Dpi() const { return logicalDpiX() > 0 ? logicalDpiX() : 96; }

void TMapView::SizeWindow(mapengine::TMapWindow& window) const
{
    // the window is as large as the view: the engine's fitting and its window size agree with the screen
    window.Width = width() / Dpi();
    window.Height = height() / Dpi();
}

void TMapView::ShowWindow(mapengine::TMapEngine* engine, int id)
{
    engine_ = engine;
    windowId_ = engine ? id : 0;
    // The window is sized to the view before its first drawing.
    if (auto* window = Window()) SizeWindow(*window);
    Redraw();
}

double TMapView::Scale() const
{
    const auto* window = Window();
    if (!window) return 1;
    // Pixels per map unit: Zoom times the unit factor is the visible width in map units, so 800
    // pixels over 400 units give 2. The fallback of 1 avoids dividing by zero.
    const double viewWidth = window->Zoom * window->CoordUnitsPerDistanceUnit();
    return viewWidth > 0 ? width() / viewWidth : 1;
}

mapengine::TXY TMapView::ToMap(QPointF pixel) const
{
    const auto* window = Window();
    if (!window) return {};
    const double scale = Scale();
    // Screen y grows downward and map Y upward, hence the minus: with scale 2, a pixel 10 below
    // the center is 5 units below CenterY.
    return {window->CenterX + (pixel.x() - width() / 2.0) / scale, window->CenterY - (pixel.y() - height() / 2.0) / scale};
}

void TMapView::Redraw()
{
    problem_.clear();
    auto* window = Window();
    if (!window || width() < 1 || height() < 1) {
        picture_ = QImage();
        // The message is shown only when a window had been set and has disappeared; with no window
        // id the view stays blank.
        problem_ = windowId_ ? "Окно карты закрыто" : "";
        update();
        return;
    }
    QImage image(width(), height(), QImage::Format_RGB32);
    try {
        TImageRows rows(image);
        engine_->DrawWindow(windowId_, width(), height(), Dpi(), rows);
        // The new picture replaces the old one only when the engine finished without throwing.
        picture_ = std::move(image);
    } catch (const std::exception& e) {
        picture_ = QImage();
        problem_ = e.what();
    }
    update();
}

void TMapView::Changed()
{
    Redraw();
    if (OnViewChanged) OnViewChanged();
}

void TMapView::ZoomWhole()
{
    auto* window = Window();
    mapengine::TBox box;
    if (!window || !window->ContentBounds(0, box)) return;
    // a view not on the screen yet has no final size: it is fitted when it is first painted
    fitPending_ = !isVisible();
    if (fitPending_) return;
    // Sized first so that ZoomTo fits the box to the view's current size.
    SizeWindow(*window);
    window->ZoomTo(box);
    window->Zoom *= 1.1;   // a margin, so that the outermost objects and their symbols are not on the edge
    Changed();
}

void TMapView::ZoomAt(QPointF pixel, double factor)
{
    auto* window = Window();
    if (!window || factor <= 0) return;
    // Keeps the map point under the cursor fixed: the center is shifted by how far that point
    // moved when the zoom changed.
    const mapengine::TXY before = ToMap(pixel);
    window->Zoom /= factor;
    const mapengine::TXY after = ToMap(pixel);
    window->CenterX += before.X - after.X;
    window->CenterY += before.Y - after.Y;
    Changed();
}

void TMapView::ZoomToRect(const QRect& pixels)
{
    auto* window = Window();
    if (!window) return;
    const QRect r = pixels.normalized();
    if (r.width() < kClickSlack && r.height() < kClickSlack) {
        // A rectangle this small is treated as a click: ×2 at its center.
        ZoomAt(r.center(), 2);
        return;
    }
    // the rectangle's far edges, not its last pixels
    const mapengine::TXY a = ToMap(QPointF(r.left(), r.top())), b = ToMap(QPointF(r.left() + r.width(), r.top() + r.height()));
    // min and max are needed because ToMap flips Y, so the top-left pixel has the larger map Y.
    window->ZoomTo({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)});
    Changed();
}

void TMapView::PanBy(QPoint pixels)
{
    auto* window = Window();
    if (!window) return;
    const double scale = Scale();
    // Dragging right moves the center left; the Y sign is reversed because screen y grows
    // downward.
    window->CenterX -= pixels.x() / scale;
    window->CenterY += pixels.y() / scale;
    Changed();
}

void TMapView::paintEvent(QPaintEvent*)
{
    // Performs a fit that ZoomWhole put off while the view was hidden, now that it has its real
    // size.
    if (fitPending_) ZoomWhole();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!picture_.isNull()) {
        // During a pan drag the existing picture is only shifted by the drag offset; the map is
        // rendered again on release.
        painter.drawImage(dragging_ && tool_ == TMapTool::mtPan ? dragged_ - pressed_ : QPoint(), picture_);
        return;
    }
    if (!problem_.empty()) painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(problem_));
}

void TMapView::resizeEvent(QResizeEvent* event)
{
    // While a fit is pending, the first paint sizes and draws the window instead.
    if (fitPending_) return;   // drawn when fitted
    if (auto* window = Window()) {
        // the scale stays: the view shows more or less of the map
        const int before = event->oldSize().width();
        // Zoom scales with the width so pixels per unit stay the same: widening from 800 to 1000
        // multiplies it by 1.25.
        if (before > 0) window->Zoom *= static_cast<double>(width()) / before;
        SizeWindow(*window);
    }
    Redraw();
}

void TMapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // Only the left button starts a drag; other buttons are ignored here and on release.
    pressed_ = dragged_ = event->position().toPoint();
    dragging_ = true;
    if (tool_ == TMapTool::mtZoomRect) {
        // The rubber band is created once, on the first rectangle zoom, and reused afterwards.
        if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
        band_->setGeometry(QRect(pressed_, QSize()));
        band_->show();
    }
}

void TMapView::mouseMoveEvent(QMouseEvent* event)
{
    // The pointer position is reported on every move, with or without a button pressed.
    if (OnPointer && Window()) OnPointer(ToMap(event->position()));
    if (!dragging_) return;
    dragged_ = event->position().toPoint();
    if (tool_ == TMapTool::mtZoomRect && band_) band_->setGeometry(QRect(pressed_, dragged_).normalized());
    // A pan drag only repaints the shifted picture; nothing is rendered until release.
    if (tool_ == TMapTool::mtPan) update();
}

void TMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    const QPoint released = event->position().toPoint();
    const bool click = (released - pressed_).manhattanLength() < kClickSlack;
    switch (tool_) {
    case TMapTool::mtPan:
        // A click with the pan tool only repaints, which drops the drag offset.
        if (click) update();
        else PanBy(released - pressed_);
        break;
    case TMapTool::mtZoomRect:
        if (band_) band_->hide();
        ZoomToRect(QRect(pressed_, released));
        break;
    case TMapTool::mtIdentify:
        if (click && Window() && OnIdentify) {
            const mapengine::TXY at = ToMap(released);
            OnIdentify(engine_->ObjectsAt(windowId_, at.X, at.Y, kPointerReach / Scale()));
        }
        break;
    case TMapTool::mtPick:
        if (click && Window() && OnPick) OnPick(ToMap(released));
        break;
    }
}

void TMapView::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 units per notch; fine-resolution wheels give fractions, which give fractional
    // powers of the step.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0) ZoomAt(event->position(), std::pow(kWheelStep, notches));
    event->accept();
}

TLayerList::TLayerList(TMapView& view, QWidget* parent) : QListWidget(parent), view_(view)
{
    // Refresh sets the check states itself, which also emits itemChanged; filling_ keeps those
    // from being written back. The row number is the layer's index in the window.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        auto* window = view_.Window();
        const int index = row(item);
        if (filling_ || !window || index < 0 || index >= static_cast<int>(window->Layers.size())) return;
        window->Layers[index].Visible = item->checkState() == Qt::Checked;
        view_.Redraw();
    });
}

void TLayerList::Refresh()
{
    // Set around the rebuild so the itemChanged handler ignores the check states set here.
    filling_ = true;
    clear();
    if (const auto* window = view_.Window())
        for (const auto& layer : window->Layers) {
            auto* item = new QListWidgetItem(QString::fromStdString(layer.Table->Name), this);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(layer.Visible ? Qt::Checked : Qt::Unchecked);
        }
    filling_ = false;
}

} // namespace vardel::desktop
