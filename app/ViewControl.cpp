/*
 * Moves the viewer's camera, a ViewFrame of eye, target and up, through orbit, pan, zoom, walk and
 * look steps, and turns a panel's mouse, wheel and key input into those steps. PanelCameraInput
 * keeps the drag mode and the last pointer position between mouse calls, and reports whether the
 * view changed. PanelSteering hooks it to the panel's events and calls the window's viewChanged or
 * frame callbacks. ViewControl's untouched flag is set by Reset and cleared by Frame, by SetView
 * and by each step that moves the camera.
 */
#include "app/ViewControl.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/vcl/Controls.h"
#include "platform/win32/VirtualKeys.h"

namespace {

// Pitch stops this short of straight up or down, where the fixed up
// direction would make the look-at camera degenerate.
constexpr float kMaxPitch = 1.50f;
constexpr float kMinDistance = 1.0f;
// The target stays well inside the far plane.
constexpr float kFarShare = 0.9f;
// One notch of a standard mouse wheel reports a delta of 120, so one notch is one zoom step.
constexpr int kWheelNotch = 120;

float Length(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
    const float length = Length(v);
    // A zero vector falls back to +z, so callers always get a unit direction.
    return length > 0.0f ? v * (1.0f / length) : D3DXVECTOR3(0.0f, 0.0f, 1.0f);
}

// The offset turned by yaw about the vertical axis and by pitch towards
// +y, its pitch stopped short of straight up and down and its length kept;
// nullopt for a zero offset, which has no direction to turn.
std::optional<D3DXVECTOR3> Turned(const D3DXVECTOR3& offset, float yaw, float pitch) {
    const float distance = Length(offset);
    if (distance <= 0.0f) {
        return std::nullopt;
    }
    // Yaw is measured from +z towards +x, the same order as the sin/cos rebuild below, so a zero
    // yaw step gives back the same offset.
    const float oldYaw = std::atan2(offset.x, offset.z);
    // The clamp keeps asin defined when rounding pushes y/distance just past ±1.
    const float oldPitch = std::asin(std::clamp(offset.y / distance, -1.0f, 1.0f));
    const float newYaw = oldYaw + yaw;
    // For example, an old pitch of 1.4 plus a step of 0.2 stops at 1.50 rad, about 86 degrees.
    const float newPitch = std::clamp(oldPitch + pitch, -kMaxPitch, kMaxPitch);
    const D3DXVECTOR3 direction(std::cos(newPitch) * std::sin(newYaw), std::sin(newPitch),
                                std::cos(newPitch) * std::cos(newYaw));
    return direction * distance;
}

}  // namespace

ViewControl::ViewControl(const ProjectionParameters& projection) : projection(projection) {}

void ViewControl::Reset(const trMeshCentre& centre) {
    // Reset is the only call that marks the view untouched.
    view = CentreView(centre);
    untouched = true;
}

void ViewControl::Frame(const Bounds& modelBounds, int panelWidth, int panelHeight) {
    view = FrameBounds(modelBounds, projection, panelWidth, panelHeight);
    untouched = false;
}

void ViewControl::Orbit(float yaw, float pitch) {
    // The eye turns around a fixed target; a zero offset leaves both the view and the flag
    // unchanged.
    if (const std::optional<D3DXVECTOR3> offset = Turned(view.camera.eye - view.camera.target, yaw, pitch)) {
        view.camera.eye = view.camera.target + *offset;
        untouched = false;
    }
}

void ViewControl::Pan(float acrossFraction, float downFraction) {
    const D3DXVECTOR3 forward = Unit(view.camera.target - view.camera.eye);
    // If up and forward are parallel, the cross product is zero and Unit falls back to +z.
    const D3DXVECTOR3 right = Unit(Cross(view.camera.up, forward));
    const D3DXVECTOR3 up = Cross(forward, right);
    const float distance = Length(view.camera.target - view.camera.eye);
    const float tangentY = std::tan(projection.fovY / 2.0f);
    // This is the visible height at the target's distance: fovY 90° at distance 10 gives 2 × 10 ×
    // tan 45° = 20, so a drag over the full panel height moves the target 20 units.
    const float viewHeight = 2.0f * distance * tangentY;
    const float viewWidth = viewHeight * projection.aspect;
    // The camera moves against the way the model is to move on screen.
    const D3DXVECTOR3 shift = right * (-acrossFraction * viewWidth) + up * (downFraction * viewHeight);
    view.camera.eye = view.camera.eye + shift;
    view.camera.target = view.camera.target + shift;
    untouched = false;
}

void ViewControl::Zoom(float steps) {
    const D3DXVECTOR3 offset = view.camera.eye - view.camera.target;
    const float distance = Length(offset);
    if (distance <= 0.0f) {
        return;
    }
    // farthest is never below kMinDistance, so the clamp range stays valid even with a tiny zFar.
    const float farthest = std::max(kMinDistance, projection.zFar * kFarShare);
    // Each step divides the distance by kZoomStep; negative steps multiply it, and two steps
    // divide it by kZoomStep squared.
    const float wanted = std::clamp(distance / std::pow(kZoomStep, steps), kMinDistance, farthest);
    // Scaling the offset keeps the eye in the same direction from the target.
    view.camera.eye = view.camera.target + offset * (wanted / distance);
    untouched = false;
}

void ViewControl::SetView(const ViewFrame& frame) {
    view = frame;
    untouched = false;
}

void ViewControl::Walk(float forward, float right) {
    const D3DXVECTOR3 look = view.camera.target - view.camera.eye;
    // Dropping the vertical part keeps the camera at its height; a look with no horizontal part
    // walks along +z.
    const D3DXVECTOR3 ahead = Unit({look.x, 0.0f, look.z});
    const D3DXVECTOR3 side = Unit(Cross(view.camera.up, ahead));
    const D3DXVECTOR3 step = ahead * forward + side * right;
    view.camera.eye = view.camera.eye + step;
    view.camera.target = view.camera.target + step;
    untouched = false;
}

void ViewControl::Look(float yaw, float pitch) {
    // The target turns around the fixed eye, the reverse of Orbit.
    if (const std::optional<D3DXVECTOR3> look = Turned(view.camera.target - view.camera.eye, yaw, pitch)) {
        view.camera.target = view.camera.eye + *look;
        untouched = false;
    }
}

bool PanelCameraInput::MouseDown(TMouseButton button, int x, int y) {
    // A left-button drag orbits; any other button pans.
    drag = button == TMouseButton::mbLeft ? Drag::Orbit : Drag::Pan;
    lastX = x;
    lastY = y;
    return false;
}

bool PanelCameraInput::MouseMove(TShiftState shift, int x, int y, int panelWidth, int panelHeight) {
    // A move with no button held ends the drag, so a drag stops even if MouseUp was never seen.
    if (drag == Drag::None || (shift & (ssLeft | ssRight | ssMiddle)) == 0) {
        drag = Drag::None;
        return false;
    }
    const int dx = x - lastX;
    const int dy = y - lastY;
    lastX = x;
    lastY = y;
    // A move with no change in position reports no change, so no redraw is asked for.
    if (dx == 0 && dy == 0) {
        return false;
    }
    if (drag == Drag::Orbit) {
        // Dragging right turns the model's front to the right; dragging
        // down raises the camera to look down on it.
        control.Orbit(static_cast<float>(dx) * kTurnPerPixel, static_cast<float>(dy) * kTurnPerPixel);
    } else {
        // Pan takes fractions of the panel: a 100-pixel drag across a 400-pixel-wide panel moves a
        // quarter of the view width, and max(1, …) keeps a zero-sized panel from dividing by zero.
        control.Pan(static_cast<float>(dx) / static_cast<float>(std::max(1, panelWidth)),
                    static_cast<float>(dy) / static_cast<float>(std::max(1, panelHeight)));
    }
    return true;
}

void PanelCameraInput::MouseUp(TMouseButton) { drag = Drag::None; }

bool PanelCameraInput::Wheel(int wheelDelta) {
    if (wheelDelta == 0) {
        return false;
    }
    // For example, a delta of 240 zooms two steps, and -120 zooms one step the other way.
    control.Zoom(static_cast<float>(wheelDelta) / kWheelNotch);
    return true;
}

bool PanelCameraInput::KeyDown(unsigned short key, TShiftState shift) {
    // Holding Shift turns the arrow keys from orbiting into panning.
    const bool pan = (shift & ssShift) != 0;
    struct Arrow {
        unsigned short key;
        float across;
        float down;
    };
    // Left and up are the negative directions, matching a mouse drag to the left or upwards.
    static constexpr Arrow kArrows[] = {{VK_LEFT, -1, 0}, {VK_RIGHT, 1, 0}, {VK_UP, 0, -1}, {VK_DOWN, 0, 1}};
    for (const Arrow& arrow : kArrows) {
        if (arrow.key != key) {
            continue;
        }
        if (pan) {
            control.Pan(arrow.across * kPanPerKey, arrow.down * kPanPerKey);
        } else {
            control.Orbit(arrow.across * kTurnPerKey, arrow.down * kTurnPerKey);
        }
        return true;
    }
    // The plus and minus keys on both the keypad and the main keyboard zoom.
    if (key == VK_ADD || key == VK_OEM_PLUS) {
        control.Zoom(1.0f);
        return true;
    }
    if (key == VK_SUBTRACT || key == VK_OEM_MINUS) {
        control.Zoom(-1.0f);
        return true;
    }
    return false;
}

PanelSteering::PanelSteering(TPanel& panel, ViewControl& control, Window window)
    : panel(panel), input(control), window(std::move(window)) {
    // These handlers replace any the panel had for these events.
    panel.OnMouseDown = Closure(this, &PanelSteering::MouseDown);
    panel.OnMouseMove = Closure(this, &PanelSteering::MouseMove);
    panel.OnMouseUp = Closure(this, &PanelSteering::MouseUp);
    panel.OnMouseWheel = Closure(this, &PanelSteering::MouseWheel);
    panel.OnKeyDown = Closure(this, &PanelSteering::KeyDown);
    panel.OnDblClick = Closure(this, &PanelSteering::DblClick);
}

void PanelSteering::MouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
    input.MouseDown(button, x, y);
}

void PanelSteering::MouseMove(TObject*, TShiftState shift, int x, int y) {
    // The window is told only when steering is allowed and the view actually moved.
    if (CanSteer() && input.MouseMove(shift, x, y, panel.ClientWidth(), panel.ClientHeight())) {
        window.viewChanged();
    }
}

void PanelSteering::MouseUp(TObject*, TMouseButton button, TShiftState, int, int) {
    input.MouseUp(button);
}

// handled is set only when the wheel zoomed; otherwise it is left as it came in.
void PanelSteering::MouseWheel(TObject*, TShiftState, int wheelDelta, int, int, bool& handled) {
    if (CanSteer() && input.Wheel(wheelDelta)) {
        window.viewChanged();
        handled = true;
    }
}

void PanelSteering::KeyDown(TObject*, unsigned short& key, TShiftState shift) {
    // Plain F frames the model even when steering is not allowed, and setting key to 0 marks the
    // key as used.
    if (key == 'F' && (shift & (ssShift | ssCtrl | ssAlt)) == 0) {
        window.frame();
        key = 0;
        return;
    }
    if (CanSteer() && input.KeyDown(key, shift)) {
        window.viewChanged();
        key = 0;
    }
}

// A double-click frames the model whether or not steering is allowed.
void PanelSteering::DblClick(TObject*) { window.frame(); }
