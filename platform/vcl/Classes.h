// The base object of the class library and its event types. An event is a
// closure: a method bound to the object it runs on.
#pragma once

#include <functional>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// Binds a method of an object into an event handler, as the class library's
// closures do: Closure(this, &TForm1::FormCreate).
template <class Owner, class... Args>
std::function<void(Args...)> Closure(Owner* object, void (Owner::*method)(Args...)) {
    return [object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); };
}

// Keys and buttons held during an input event, as a set of bits.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Mouse positions are in the control's client pixels.
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
// wheelDelta is +120 for one notch away from the user; a handler that sets
// handled takes the event.
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int wheelDelta, int x, int y, bool& handled)>;
// key is a virtual-key code (VK_*); a handler may set it to 0 to take it.
using TKeyEvent = std::function<void(TObject* sender, unsigned short& key, TShiftState shift)>;
