/*
 * Draws and drives the two-marker slider. Create lays out the groove and markers with
 * ctl::ComputeDualSliderGeometry and converts the value range into unitsPerPixel and a minimum gap
 * in pixels. SetMarkerPos places markers by value, a press picks a marker, moves drag it within
 * the end and gap rules, and release reports. Each marker keeps a centre, a rectangle, the centre
 * SetMarkerPos gave it and a no-reading flag, which every handler reads. minValue, maxValue and
 * minGapUnits must be written before Create, since the scale is derived from them only there.
 */
#include "controls/CDualSlider.h"

#include "controls/Command.h"
#include "controls/DlgItem.h"
#include "controls/Paint3D.h"
#include "controls/SystemLook.h"
#include "controls/WindowIds.h"
#include "platform/DebugOutput.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace {

QRect ToQRect(const ctl::SRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool Inside(const ctl::SRect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

CDualSlider::CDualSlider() : QWidget(nullptr) {}

// Marker 1 starts at the groove's left end, and marker 2 sits under the groove flush with its
// right end. For example, 200 pixels of travel over 0-1000 gives 5 units per pixel, so a 1-unit
// gap becomes 0.2 pixels.
bool CDualSlider::Create(int id, QWidget* parent_, const QRect& rect)
{
    if (!parent_)
        return false;
    parent = parent_;
    id_ = id;
    setParent(parent_);
    wnd::SetDlgCtrlID(this, id);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(rect);
    geometry = ctl::ComputeDualSliderGeometry(rect.width(), rect.height());
    SetCentre(1, geometry.bar.left);
    marker2Rect = {geometry.bar.right - geometry.markerWidth, geometry.bar.bottom, geometry.bar.right,
                   geometry.bar.bottom + geometry.markerHeight};
    m_iMarkerPos1 = ctl::MarkerCentre(marker2Rect, geometry.markerWidth);
    valueCount = maxValue - minValue;
    const int travel = geometry.pixelMax - geometry.pixelMin;
    unitsPerPixel = travel > 0 ? static_cast<double>(valueCount) / travel : 0.0;
    minGapPixels = unitsPerPixel > 0.0 ? minGapUnits / unitsPerPixel : 0.0;
    show();
    return true;
}

void CDualSlider::SetCentre(int marker, int centre)
{
    const ctl::SRect r = ctl::MarkerRectAt(geometry, centre);
    if (marker == 1) {
        marker1Rect = r;
        m_iMarkerPos = centre;
    } else {
        marker2Rect = r;
        m_iMarkerPos1 = centre;
    }
}

double CDualSlider::ValueAt(int centre) const
{
    return ctl::ValueAtCentre(centre, geometry.pixelMin, geometry.pixelMax, minValue, maxValue, unitsPerPixel);
}

// placedCentre_ is -1 until SetMarkerPos runs and again after ShowNoReading.
double CDualSlider::ValueOfMarker(int m, int centre) const
{
    // A pixel holds several values; a marker that has not left its pixel keeps the one given.
    if (centre == placedCentre_[m - 1])
        return m == 1 ? value1 : value2;
    return ValueAt(centre);
}

void CDualSlider::Notify(int marker, int value)
{
    if (listener) {
        listener->OnMarkerMoved(id_, marker, value);
        return;
    }
    wnd::SendMessage(wnd::FindCommandTarget(parent), wnd::DSM_MARKER_MOVED, static_cast<wnd::WPARAM>(value), marker);
}

// An m other than 1 or 2 returns 1 and moves nothing. placedCentre_ lets ValueOfMarker report v
// exactly while the marker stays on that pixel. The call also clears no-reading.
int CDualSlider::SetMarkerPos(int m, int v)
{
    if (!parent)
        return 0;
    int centre = 0;
    if (!ctl::CentreForValue(v, minValue, maxValue, unitsPerPixel, geometry.pixelMin, &centre))
        return 0;
    if (m == 1)
        value1 = position1 = v;
    else if (m == 2)
        value2 = position2 = v;
    else
        return 1;
    SetCentre(m, centre);
    placedCentre_[m - 1] = centre;
    noReading_[m - 1] = false;
    // A pair with marker 1 at or right of marker 2 is only logged; the markers stay where placed
    // and the move is still reported.
    if (m_iMarkerPos >= m_iMarkerPos1) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Error SetMarkerPos: m_bMarkersJump = FALSE, Bad value(m_iMarkerPos(%d)m_iMarkerPos1(%d))\n",
                      m_iMarkerPos, m_iMarkerPos1);
        platform::OutputDebugStringA(line);
    }
    Notify(m, v);
    update();
    return 1;
}

void CDualSlider::ShowNoReading(int m)
{
    if (m != 1 && m != 2)
        return;
    noReading_[m - 1] = true;
    placedCentre_[m - 1] = -1;
    // At its own end it leaves the whole groove to the other marker.
    SetCentre(m, m == 1 ? geometry.pixelMin : geometry.pixelMax);
    // Any drag or selection of this marker ends here, so it cannot be moved while hidden.
    if (activeMarker == m) {
        activeMarker = 0;
        captured = false;
    }
    if (selectedMarker == m)
        selectedMarker = 0;
    update();
}

// Marker 1 is tested first, against its full rectangle; marker 2 is tested by x alone, right edge
// included. anchorX keeps the press point, so a drag moves the marker by the mouse's travel rather
// than to the mouse.
void CDualSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !parent || !isEnabled())
        return;
    const int x = static_cast<int>(event->position().x());
    const int y = static_cast<int>(event->position().y());
    activeMarker = 0;
    // Where the markers overlap, the selected one keeps the grab.
    const bool inOverlap = x > marker2Rect.left && x < marker1Rect.right && !noReading_[0] && !noReading_[1];
    if (Inside(marker1Rect, x, y) && !noReading_[0]) {
        anchorX = x;
        if (selectedMarker == 2 && inOverlap)
            activeMarker = 2;
        else
            selectedMarker = activeMarker = 1;
    } else if (x >= marker2Rect.left && x <= marker2Rect.right && !noReading_[1]) {
        anchorX = x;
        if (selectedMarker == 1 && inOverlap)
            activeMarker = 1;
        else
            selectedMarker = activeMarker = 2;
    }
    // Capture and focus are taken only when a marker was hit. A press on bare groove leaves the
    // selection unchanged.
    if (activeMarker != 0) {
        update();
        captured = true;
        setFocus(Qt::MouseFocusReason);
    }
}

// The rounding is kept in the field, so a gap of 2.4 becomes 2 and 2.5 becomes 3 for this drag and
// every later one.
void CDualSlider::HoldGap()
{
    minGapPixels = std::floor(minGapPixels + 0.5);
}

void CDualSlider::DragMarker(int marker, int x)
{
    // Marker 1 lives toward the left end (dir -1), marker 2 toward the right end (dir +1); the
    // rules are the same, mirrored.
    const int dir = marker == 1 ? -1 : 1;
    const int ownEnd = marker == 1 ? geometry.pixelMin : geometry.pixelMax;
    const int farEnd = marker == 1 ? geometry.pixelMax : geometry.pixelMin;
    const int own = marker == 1 ? m_iMarkerPos : m_iMarkerPos1;
    // A marker without a reading bounds nothing: the dragged one may go to the far end.
    const int gap = static_cast<int>(std::ceil(minGapPixels));
    // Without a reading on the other marker, other lies one gap beyond the far end, so the gap
    // test never stops the drag before that end.
    const int other = noReading_[2 - marker] ? farEnd - dir * gap : (marker == 1 ? m_iMarkerPos1 : m_iMarkerPos);
    double& position = marker == 1 ? position1 : position2;

    // Past its own end the marker pins there and anchorX moves to that end, so dragging back
    // starts from the end.
    if (dir * (x - ownEnd) > 0) {
        SetCentre(marker, ownEnd);
        position = ValueAt(ownEnd);
        Notify(marker, static_cast<int>(std::trunc(position)));
        anchorX = ownEnd;
        update();
        return;
    }
    if (-dir * (x - farEnd) > 0)
        return;
    // Far enough from the other marker, the marker moves by the mouse's travel since anchorX. For
    // marker 2 with other at 50, own at 80, anchorX 90 and x 85, the centre becomes 75. The move
    // is taken only while it stays on its own side of the other marker.
    if (dir * (x - other) >= minGapPixels) {
        int centre = own + (x - anchorX);
        if (dir * (centre - other) > 0) {  // it may not reach the other marker
            if (dir * (centre - ownEnd) > 0)
                centre = ownEnd;
            else if (-dir * (centre - farEnd) > 0)
                centre = farEnd;
            SetCentre(marker, centre);
            if (centre != ownEnd)
                anchorX = x;
        }
    } else {
        // Too close, the marker pins one whole gap from the other. For marker 1 with the other at
        // 100, a 3-pixel gap and x 98, it lands at 97.
        HoldGap();
        int centre = other + dir * static_cast<int>(minGapPixels);
        if (dir * (centre - ownEnd) > 0)
            centre = ownEnd;
        SetCentre(marker, centre);
        anchorX = centre;
    }
    // The value is truncated toward zero for the report, so 12.8 is sent as 12.
    position = ValueOfMarker(marker, marker == 1 ? m_iMarkerPos : m_iMarkerPos1);
    Notify(marker, static_cast<int>(std::trunc(position)));
    update();
}

void CDualSlider::mouseMoveEvent(QMouseEvent* event)
{
    // Without a range (or with a gap that cannot be kept) a drag moves nothing.
    if (!captured || !HasRange() || !std::isfinite(minGapPixels))
        return;
    const int x = static_cast<int>(event->position().x());
    if (activeMarker == 1 || activeMarker == 2)
        DragMarker(activeMarker, x);
}

// The release is sent on every left-button release, with 0 as the marker when none was dragged.
void CDualSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !parent)
        return;
    captured = false;
    const int released = activeMarker;
    activeMarker = 0;
    update();
    wnd::SendMessage(wnd::FindCommandTarget(parent), wnd::DSM_MARKER_RELEASED, static_cast<wnd::WPARAM>(id_), released);
}

void CDualSlider::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    captured = false;
    selectedMarker = 0;
    update();
}

void CDualSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    // Unless the panel set a fill colour, the first paint takes the palette's button face.
    if (!fillColor.isValid())
        fillColor = wnd::GetSysColor(wnd::COLOR_BTNFACE, pal);
    painter.fillRect(rect(), wnd::GetSysColor(wnd::COLOR_BTNFACE, pal));
    QRect groove = ToQRect(geometry.bar);
    wnd::DrawEdge(painter, groove, wnd::Edge::Sunken, pal, true);
    // A marker without a reading marks no limit: neither it nor its side of the groove is drawn.
    if (!noReading_[0] && m_iMarkerPos > groove.left())
        painter.fillRect(QRect(groove.left(), groove.top(), m_iMarkerPos - groove.left(), groove.height()), fillColor);
    // QRect::right() is left + width - 1, hence the +1. The fill runs from marker 2's centre to
    // the groove's last pixel, just as marker 1's fill runs from the groove's left to its centre.
    if (!noReading_[1] && groove.right() + 1 > m_iMarkerPos1)
        painter.fillRect(QRect(m_iMarkerPos1, groove.top(), groove.right() + 1 - m_iMarkerPos1, groove.height()), fillColor);

    const QColor grey(142, 142, 142), greyLight(200, 200, 200), greyDark(60, 60, 60);
    const QColor green(80, 130, 80), greenLight(140, 200, 140), greenDark(40, 80, 40);
    // A box whose apex reaches the groove top, so the marker points up. Light edges on the left
    // and dark ones on the right and bottom give relief, and a disabled slider draws every edge
    // light.
    auto drawMarker = [&](const ctl::SRect& r, bool selected) {
        const int apexX = r.left + geometry.markerWidth / 2;
        const QPoint bottomLeft(r.left, r.bottom - 1), topLeft(r.left, r.top), apex(apexX, geometry.bar.top);
        const QPoint topRight(r.right - 1, r.top), bottomRight(r.right - 1, r.bottom - 1);
        QPolygon arrow;
        arrow << bottomLeft << topLeft << apex << topRight << bottomRight;
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? green : grey);
        painter.drawPolygon(arrow);
        QColor light = selected ? greenLight : greyLight;
        QColor dark = selected ? greenDark : greyDark;
        if (!isEnabled())
            dark = light = greyLight;
        painter.setPen(light);
        painter.drawLine(bottomLeft, topLeft);
        painter.drawLine(topLeft, apex);
        painter.setPen(dark);
        painter.drawLine(apex, topRight);
        painter.drawLine(topRight, bottomRight);
        painter.drawLine(bottomRight, bottomLeft);
    };
    // The selected marker is drawn last, over the other.
    const int last = selectedMarker == 1 ? 1 : 2;
    // The unselected marker is drawn first. With no selection, marker 2 lies on top.
    for (int m : {3 - last, last})
        if (!noReading_[m - 1])
            drawMarker(m == 1 ? marker1Rect : marker2Rect, selectedMarker == m);
}
