// The Objects window: the level's moveables and static meshes in a list, the
// selected one whole in a 3D view of its own (its own device, texture pages
// and buffers), and its animations played at the game's 30 frames a second.
//
// The view is steered as the main panel is (PanelSteering): drag, arrows,
// wheel, + and - turn, pan and zoom; F or a double-click frame the object
// again. Each object or animation picked is framed afresh. Space plays and
// pauses, as it pauses the main panel's spin.
//
// Not modal: it lives beside the main window, which tells it when the level
// changes (ShowLevel) so that it never holds on to a level being replaced.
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

class QLabel;
class QPushButton;
class dxDevice8;
class dxMain;
struct trLevel;

class TObjectsForm : public TForm {
public:
    // Makes the window and its device on the view panel through context.
    explicit TObjectsForm(dxMain& context);
    ~TObjectsForm() override;

    // Lists the objects of level (which must stay loaded until the next
    // call), or none for null. Forgets the selection either way.
    void ShowLevel(const trLevel* level);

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
    void Forget();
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
    const trLevel* level = nullptr;
    // Declared before the buffers that point into its pages.
    OpenedLevel opened;
    std::unique_ptr<ObjectLibrary> library;
    std::vector<Entry> entries;
    std::optional<Entry> selected;
    uint32_t animation = 0;  // among the selected moveable's animations
    uint32_t shownFrame = 0;
    bool playing = false;
    QTimer timer;
    QElapsedTimer clock;
    uint64_t gameFrameAtStart = 0;  // game frames played before the clock started
};
