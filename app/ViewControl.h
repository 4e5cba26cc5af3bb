// The camera the user steers in the panel, and where the shown model is
// placed. Until the user frames, turns, pans or zooms, the view is the
// viewer's own (Untouched) and the window draws its frames exactly as it
// always has.
#pragma once

#include <functional>

#include "geometry/Framing.h"
#include "platform/vcl/Classes.h"

class TPanel;
struct trMeshCentre;

class ViewControl {
public:
    explicit ViewControl(const ProjectionParameters& projection = ProjectionParameters{});

    void SetProjection(const ProjectionParameters& newProjection) { projection = newProjection; }

    // Back to the viewer's own view of a mesh at centre.
    void Reset(const trMeshCentre& centre);
    // Fits a model with these bounds in a panel of the given size.
    void Frame(const Bounds& modelBounds, int panelWidth, int panelHeight);

    // Turns the camera about its target: yaw about the vertical axis, pitch
    // towards looking down (stopped short of straight up and down).
    void Orbit(float yaw, float pitch);
    // Moves camera and target together across the view, by fractions of the
    // view's width and height at the target (positive: the model moves
    // right and down on screen).
    void Pan(float acrossFraction, float downFraction);
    // Moves the camera towards its target by steps (negative: away). Each
    // step divides the distance by kZoomStep.
    void Zoom(float steps);

    // A view made elsewhere (a level framed by its own camera), steered
    // from there on.
    void SetView(const ViewFrame& frame);
    // Walking: camera and target move together by units along the ground
    // (forward: where the camera looks, level; right: to its right).
    void Walk(float forward, float right);
    // Looking about: the target turns about the camera, yaw to the right
    // and pitch upwards, stopped short of straight up and down.
    void Look(float yaw, float pitch);

    bool Untouched() const { return untouched; }
    const ViewFrame& View() const { return view; }

    static constexpr float kZoomStep = 1.25f;

private:
    ProjectionParameters projection;
    ViewFrame view;
    bool untouched = true;
};

// What mouse and keys in the panel do to a ViewControl. Each handler
// returns true when it changed the view.
class PanelCameraInput {
public:
    explicit PanelCameraInput(ViewControl& control) : control(control) {}

    bool MouseDown(TMouseButton button, int x, int y);
    bool MouseMove(TShiftState shift, int x, int y, int panelWidth, int panelHeight);
    void MouseUp(TMouseButton button);
    // One notch of the wheel is a delta of 120.
    bool Wheel(int wheelDelta);
    // Arrows turn (with Shift: pan), + and - zoom.
    bool KeyDown(unsigned short key, TShiftState shift);

    // Turn per pixel of a drag, and per arrow key press.
    static constexpr float kTurnPerPixel = 0.01f;
    static constexpr float kTurnPerKey = 0.0872664626f;  // 5 degrees
    // Pan per arrow key press with Shift, as a fraction of the view.
    static constexpr float kPanPerKey = 0.05f;

private:
    enum class Drag { None, Orbit, Pan };

    ViewControl& control;
    Drag drag = Drag::None;
    int lastX = 0;
    int lastY = 0;
};

// A panel whose camera the user steers: its mouse and keys go through a
// PanelCameraInput to the ViewControl, and F or a double-click asks for the
// model to be framed. The window that owns the panel says whether there is
// anything to steer, shows each changed view and does the framing.
class PanelSteering {
public:
    struct Window {
        // False while nothing is shown: input then changes nothing.
        std::function<bool()> canSteer;
        // The view changed: aim the device's camera, draw if need be.
        std::function<void()> viewChanged;
        // F or a double-click.
        std::function<void()> frame;
    };

    // Takes over the panel's mouse, wheel, double-click and key events.
    // (Where a menu holds F as a shortcut, the menu gets the key.)
    PanelSteering(TPanel& panel, ViewControl& control, Window window);

    PanelSteering(const PanelSteering&) = delete;
    PanelSteering& operator=(const PanelSteering&) = delete;

private:
    void MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TObject* sender, TShiftState shift, int x, int y);
    void MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MouseWheel(TObject* sender, TShiftState shift, int wheelDelta, int x, int y, bool& handled);
    void KeyDown(TObject* sender, unsigned short& key, TShiftState shift);
    void DblClick(TObject* sender);
    bool CanSteer() const { return window.canSteer(); }

    TPanel& panel;
    PanelCameraInput input;
    Window window;
};
