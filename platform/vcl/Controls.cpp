/*
 * Builds the form's controls on Qt widgets. The panel turns Qt input events into the class
 * library's shift bits, button values and virtual-key codes, then passes them to its handlers
 * through InvokeHandler, so an exception a handler throws goes to the application object. The
 * panel keeps the last presented frame as a QImage and paints it stretched over itself. A frame is
 * copied in whole, or in row bands between BeginRows and EndRows. The list box fixes its entry
 * height through a delegate and raises OnClick for mouse clicks and for keyboard moves of the
 * selection.
 */
#include "platform/vcl/Controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstddef>

#include "platform/vcl/Forms.h"
#include "platform/win32/VirtualKeys.h"

// ---------------------------------------------------------------- input

namespace {

// Each modifier held and each button down adds its bit. For example, Shift with the left button
// down gives ssShift | ssLeft = 0x09.
TShiftState ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState shift = 0;
    const std::pair<Qt::KeyboardModifier, TShiftState> keys[] = {
        {Qt::ShiftModifier, ssShift}, {Qt::AltModifier, ssAlt}, {Qt::ControlModifier, ssCtrl}};
    for (const auto& [modifier, bit] : keys) {
        shift |= modifiers.testFlag(modifier) ? bit : 0;
    }
    const std::pair<Qt::MouseButton, TShiftState> mouse[] = {
        {Qt::LeftButton, ssLeft}, {Qt::RightButton, ssRight}, {Qt::MiddleButton, ssMiddle}};
    for (const auto& [button, bit] : mouse) {
        shift |= buttons.testFlag(button) ? bit : 0;
    }
    return shift;
}

// The class library's button for a Qt button; false for the others.
bool MouseButton(Qt::MouseButton button, TMouseButton& out) {
    // For any other button, out is left unchanged and the mouse handlers drop the event.
    switch (button) {
        case Qt::LeftButton:
            out = TMouseButton::mbLeft;
            return true;
        case Qt::RightButton:
            out = TMouseButton::mbRight;
            return true;
        case Qt::MiddleButton:
            out = TMouseButton::mbMiddle;
            return true;
        default:
            return false;
    }
}

// The virtual-key code of a Qt key; 0 for keys without one here.
unsigned short VirtualKey(int key, bool keypad) {
    struct KeyCode {
        int qt;
        unsigned short vk;
    };
    // Key_Plus and Key_Equal both give VK_OEM_PLUS, so + and = report one code.
    static constexpr KeyCode kCodes[] = {
        {Qt::Key_Space, VK_SPACE}, {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
        {Qt::Key_Home, VK_HOME},   {Qt::Key_Left, VK_LEFT},    {Qt::Key_Up, VK_UP},         {Qt::Key_Right, VK_RIGHT},
        {Qt::Key_Down, VK_DOWN},   {Qt::Key_Plus, VK_OEM_PLUS}, {Qt::Key_Equal, VK_OEM_PLUS}, {Qt::Key_Minus, VK_OEM_MINUS},
    };
    // Letters keep their code, as Windows gives them ('A' to 'Z').
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<unsigned short>(key);
    }
    for (const KeyCode& code : kCodes) {
        if (code.qt == key) {
            // Keys on the keypad become VK_ADD and VK_SUBTRACT instead, so a handler can tell them
            // from the main row.
            if (keypad && code.vk == VK_OEM_PLUS) {
                return VK_ADD;
            }
            if (keypad && code.vk == VK_OEM_MINUS) {
                return VK_SUBTRACT;
            }
            return code.vk;
        }
    }
    // A result of 0 sends the key on to QWidget without running OnKeyDown.
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(QWidget* parent, const char* name) : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    // The panel paints every pixel itself, so a frame presented into it
    // repaints the panel alone and never the form beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

void TPanel::mousePressEvent(QMouseEvent* event) {
    TMouseButton button{};
    // The handler is copied into a local before it runs, so a handler that reassigns OnMouseDown
    // does not destroy the function that is running.
    if (!OnMouseDown || !MouseButton(event->button(), button)) {
        return;
    }
    // The position is a floating-point value in client coordinates, rounded to whole pixels.
    const QPoint at = event->position().toPoint();
    const TShiftState shift = ShiftState(event->modifiers(), event->buttons());
    const TMouseEvent handler = OnMouseDown;
    InvokeHandler(this, [&] { handler(this, button, shift, at.x(), at.y()); });
}

void TPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!OnMouseMove) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const TShiftState shift = ShiftState(event->modifiers(), event->buttons());
    const TMouseMoveEvent handler = OnMouseMove;
    InvokeHandler(this, [&] { handler(this, shift, at.x(), at.y()); });
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
    TMouseButton button{};
    if (!OnMouseUp || !MouseButton(event->button(), button)) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const TShiftState shift = ShiftState(event->modifiers(), event->buttons());
    const TMouseEvent handler = OnMouseUp;
    InvokeHandler(this, [&] { handler(this, button, shift, at.x(), at.y()); });
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only double clicks of the left button run OnDblClick.
    if (event->button() != Qt::LeftButton || !OnDblClick) {
        return;
    }
    const TNotifyEvent handler = OnDblClick;
    InvokeHandler(this, [&] { handler(this); });
}

void TPanel::wheelEvent(QWheelEvent* event) {
    bool handled = false;
    if (OnMouseWheel) {
        const QPoint at = event->position().toPoint();
        const TShiftState shift = ShiftState(event->modifiers(), event->buttons());
        const TMouseWheelEvent handler = OnMouseWheel;
        // Qt's angleDelta is also 120 per notch, so it passes through unchanged.
        InvokeHandler(this, [&] { handler(this, shift, event->angleDelta().y(), at.x(), at.y(), handled); });
    }
    // The event is accepted only if the handler set handled; otherwise it is ignored and Qt offers
    // it to the parent widget.
    event->setAccepted(handled);
}

void TPanel::keyPressEvent(QKeyEvent* event) {
    unsigned short key = VirtualKey(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
    if (key == 0 || !OnKeyDown) {
        QWidget::keyPressEvent(event);
        return;
    }
    const TShiftState shift = ShiftState(event->modifiers(), Qt::NoButton);
    const TKeyEvent handler = OnKeyDown;
    InvokeHandler(this, [&] { handler(this, key, shift); });
    // A handler that set key to 0 has taken the key. Any other value goes on to QWidget's default
    // handling.
    if (key != 0) {
        QWidget::keyPressEvent(event);
    }
}

void TPanel::SetCaption(const std::string& text) {
    caption = text;
    update();
}

void TPanel::PresentFrame(const uint32_t* pixels, int width, int height, int pitchInPixels) {
    // The pitch is the source row stride in pixels, so it must be at least the width. The whole
    // frame then takes the row path in one band.
    if (pixels == nullptr || pitchInPixels < width || !BeginRows(width, height)) {
        return;
    }
    PresentRows(pixels, pitchInPixels, 0, height);
    EndRows();
}

bool TPanel::BeginRows(int width, int height) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    // The image is reallocated only when the size changes, so frames of one size reuse its pixels.
    // If that allocation fails, lastFrame is left null and no rows can be written.
    if (lastFrame.size() != QSize(width, height)) {
        lastFrame = QImage(width, height, QImage::Format_RGB32);
        if (lastFrame.isNull()) {
            return false;
        }
    }
    frameBits = lastFrame.bits();
    frameBytesPerLine = lastFrame.bytesPerLine();
    return true;
}

// Source rows are indexed by absolute row number from pixels, which points at row 0 of the frame
// even when only a band is given. The band is clipped to the image: firstRow -2 and endRow 10 on
// an 8-row frame copy rows 0 to 7.
void TPanel::PresentRows(const uint32_t* pixels, int pitchInPixels, int firstRow, int endRow) {
    if (frameBits == nullptr) {
        return;
    }
    const int width = lastFrame.width();
    for (int y = std::max(firstRow, 0); y < std::min(endRow, lastFrame.height()); ++y) {
        const uint32_t* source = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitchInPixels);
        auto* target = reinterpret_cast<uint32_t*>(frameBits + y * frameBytesPerLine);
        // The frame's unused top byte becomes the opaque alpha Qt expects.
        for (int x = 0; x < width; ++x) {
            target[x] = source[x] | 0xFF000000u;
        }
    }
}

void TPanel::EndRows() {
    // After this, PresentRows does nothing until the next BeginRows, and the repaint shows the
    // finished frame.
    frameBits = nullptr;
    update();
}

void TPanel::ShowColour(uint32_t colour) {
    // The colour frame takes the panel's current size, at least 1 x 1. The next BeginRows then
    // reallocates if its size differs.
    lastFrame = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    lastFrame.fill(QColor::fromRgb(colour | 0xFF000000u));
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!lastFrame.isNull()) {
        // Once any frame exists, the image is stretched over the whole panel and the caption is no
        // longer drawn.
        painter.drawImage(rect(), lastFrame);
        return;
    }
    // With no frame yet, the panel draws a raised bevel: light top and left edges, dark right and
    // bottom edges, and the caption centred.
    const QRect area = rect();
    painter.fillRect(area, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(area.topRight(), area.bottomRight());
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(area, Qt::AlignCenter, QString::fromStdString(caption));
}

// ---------------------------------------------------------------- TGroupBox

TGroupBox::TGroupBox(QWidget* parent, const char* name) : QGroupBox(parent) {
    setObjectName(QString::fromLatin1(name));
}

void TGroupBox::SetCaption(const std::string& caption) {
    setTitle(QString::fromStdString(caption));
}

std::string TGroupBox::Caption() const {
    return title().toStdString();
}

// ---------------------------------------------------------------- TListBox

namespace {

// Gives every entry of a list box the list's item height.
class ItemHeightDelegate : public QStyledItemDelegate {
public:
    // The list is the delegate's Qt parent, so the delegate is deleted with it.
    explicit ItemHeightDelegate(TListBox& list) : QStyledItemDelegate(&list), list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The style supplies the width; the height is the list's ItemHeight at the time of each
        // layout.
        size.setHeight(list.ItemHeight());
        return size;
    }

private:
    TListBox& list;
};

}  // namespace

TListBox::TListBox(QWidget* parent, const char* name) : QListWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Uniform sizes let the view measure one entry for all of them, which matches the delegate's
    // fixed height.
    setUniformItemSizes(true);
    setItemDelegate(new ItemHeightDelegate(*this));
    // QListWidget's clicked signal fires only on an entry, the selected one included, so a click
    // on empty space runs nothing.
    connect(this, &QListWidget::clicked, this, [this](const QModelIndex&) { DoClick(); });
}

// The view keeps its scroll offset across a clear until its delayed layout
// runs, so entries added right after would be shown from the old offset: a
// cleared list box starts again at the top.
void TListBox::Clear() {
    clear();
    scrollToTop();
    horizontalScrollBar()->setValue(0);
}

void TListBox::AddItem(const std::string& text) {
    addItem(QString::fromStdString(text));
}

int TListBox::Count() const {
    return count();
}

std::string TListBox::Item(int index) const {
    const QListWidgetItem* entry = item(index);
    // Qt's item() is null outside 0..count-1, which gives the empty string.
    return entry != nullptr ? entry->text().toStdString() : std::string();
}

int TListBox::ItemIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    // This reads the selection, not the current row, because a current row can exist with nothing
    // selected.
    return selected.isEmpty() ? -1 : row(selected.front());
}

void TListBox::SetItemIndex(int index) {
    if (index < 0 || index >= count()) {
        clearSelection();
        // Clearing the selection alone would keep a current row. Setting it to -1 also drops that
        // row, so ItemIndex returns -1.
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index);
}

void TListBox::SetItemHeight(int height) {
    itemHeight = height;
    // The delayed layout asks the delegate for sizes again, so entries already present take the
    // new height.
    scheduleDelayedItemsLayout();
}

void TListBox::keyPressEvent(QKeyEvent* event) {
    const int before = ItemIndex();
    QListWidget::keyPressEvent(event);
    // Only a change of selection raises OnClick, so Down on the last entry does not.
    if (ItemIndex() != before) {
        DoClick();
    }
}

void TListBox::DoClick() {
    if (OnClick) {
        const TNotifyEvent handler = OnClick;
        InvokeHandler(this, [&] { handler(this); });
    }
}

// ---------------------------------------------------------------- TProgressBar

TProgressBar::TProgressBar(QWidget* parent, const char* name) : QProgressBar(parent) {
    setObjectName(QString::fromLatin1(name));
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}
