// The Objects window: the level's moveables and static meshes in a list, the
// selected one whole in a 3D view of its own (its own device, texture pages
// and buffers), and its animations played at the game's 30 frames a second.
//
// The view is steered as the main panel is (PanelSteering): drag, arrows,
// wheel, + and - turn, pan and zoom; F or a double-click frame the object
// again. Each object or animation picked is framed afresh. Space plays and
// pauses, as it pauses the main panel's spin.
//
// It opens showing a moveable in its first animation, framed: the one that
// uses the mesh selected in the main list, or else the first (ShowObjectUsing).
//
// Not modal: it lives beside the main window and shows the loaded level it
// is given, listing its objects afresh whenever the level changes, so that
// it never holds on to a level being replaced. Its pages and buffers are its
// own, made on its own device from the level record. GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ViewControl.h"
#include "geometry/OpenLevel.h"
#include "model/ObjectModels.h"
#include "model/Pose.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

class LoadedLevel;
class QLabel;
class QPushButton;
class dxDevice8;
class dxMain;

class TObjectsForm : public TForm {
public:
    // Makes the window and its device on the view panel through context,
    // and lists the objects of the loaded level (which must outlive the
    // window).
    TObjectsForm(dxMain& context, const LoadedLevel& loaded);
    ~TObjectsForm() override;

    // Shows the first moveable that uses mesh (a position in the mesh list),
    // or else the first moveable, in its first animation, framed and paused.
    // Without moveables the selection stays as it is.
    void ShowObjectUsing(int32_t mesh);
    // Shows moveable (a position among the level's moveables) in its first
    // animation, framed and paused; nothing happens for any other number.
    void ShowMoveable(std::size_t moveable);

    TListBox* ObjectList;
    TPanel* ViewPanel;
    TListBox* AnimationList;
    QPushButton* PlayButton;
    QPushButton* StepButton;
    QLabel* FrameLabel;

    void ObjectListClick(TObject* Sender);
    void AnimationListClick(TObject* Sender);
    // Plays from the shown frame, or pauses.
    void PlayButtonClick(TObject* Sender);
    // Pauses and shows the animation's next stored frame.
    void StepButtonClick(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

    bool Playing() const { return playing; }
    // The camera steered in the view.
    const ViewControl& View() const { return viewControl; }
    // The stored frame shown of the selected animation.
    uint32_t ShownFrame() const { return shownFrame; }

    // "Moveable 443 · 20 meshes · 31 animations", "Static 12".
    static std::string DescribeMoveable(const MoveableModel& model);
    static std::string DescribeStatic(const StaticModel& model);

private:
    struct Entry {
        bool isStatic = false;
        std::size_t index = 0;  // into the library's moveables or statics
    };

    void CreateControls();
    // Lists the objects of the loaded level (none while it shows none) and
    // shows its first moveable.
    void ShowLevel();
    void Forget();
    // Selects entry row of the object list and its first animation.
    void SelectObject(int row);
    void SelectAnimation(int index);
    // Game frames per stored frame of the selected animation (at least 1).
    uint32_t FrameRate() const;
    uint32_t FrameCount() const;
    void Tick();
    void SetPlaying(bool play);
    void ShowFrameLabel();
    // Aims the camera so that the whole selected object stays in view over
    // every frame of the selected animation.
    void FrameSelection();
    bool CanSteer() const;
    // Puts the steered camera on the device and draws.
    void ShowSteeredView();
    void Draw();

    std::unique_ptr<dxDevice8> device;
    // The camera and where the framing puts the selected object.
    ViewControl viewControl;
    std::unique_ptr<PanelSteering> steering;
    dxMain& context;
    const LoadedLevel& loaded;
    // Declared before the buffers that point into its pages.
    OpenedLevel opened;
    // The loaded level's objects while they are listed.
    const ObjectLibrary* library = nullptr;
    std::vector<Entry> entries;
    std::optional<Entry> selected;
    uint32_t animation = 0;  // among the selected moveable's animations
    uint32_t shownFrame = 0;
    bool playing = false;
    QTimer timer;
    QElapsedTimer clock;
    uint64_t gameFrameAtStart = 0;  // game frames played before the clock started
};
