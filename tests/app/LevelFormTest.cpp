// The Level window, offscreen, on a writer-made level with rooms: it opens
// with the level framed, its switches change what is drawn, a click names
// what is under it in the main window and a double-click there goes to it,
// and the camera walks.
#include <QImage>
#include <QLabel>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/LevelForm.h"
#include "app/Main.h"
#include "app/ObjectsForm.h"
#include "geometry/Axes.h"
#include "model/Matrix4.h"
#include "scene/LevelScene.h"
#include "scene/Placement.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/PlacedLevel.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

// Room 0: a floor of page 0 under level x 2048..3072, z 4096..5120 at
// y -256, lit at half (8 of 16), holding static 7 (page 2) and item 0
// (moveable 20, page 3), as in PlacedLevel. Room 1 (water): the same floor
// of page 1 beside it, x 3072..4096. Room 2 is room 0 flipped: the floor of
// page 2, without the static. Moveable 19 comes first, so that moveable 20
// is the Objects window's second row.
LevelDescription PlaceLevel() {
    LevelDescription level = PlacedLevel();
    level.moveables = EncodeMoveables({{.objectID = 19, .numMeshes = 1, .startingMesh = 0},
                                       {.objectID = 20, .numMeshes = 1, .startingMesh = 1, .animation = 0}});
    RoomGeometryDescription room0;
    room0.info = {.x = 2048, .z = 4096, .yBottom = 0, .yTop = -1024};
    room0.rectangles = {FloorCell(room0, 0, 0, 1024, -256, 0, RoomColour(8, 8, 8))};
    room0.statics = {{.x = 2560, .y = -300, .z = 4608, .rotation = 0x4000, .objectID = 7}};
    room0.alternateRoom = 2;
    RoomGeometryDescription room1;
    room1.info = {.x = 3072, .z = 4096, .yBottom = 0, .yTop = -1024};
    room1.rectangles = {FloorCell(room1, 0, 0, 1024, -256, 1)};
    room1.water = true;
    RoomGeometryDescription room2;
    room2.info = room0.info;
    room2.rectangles = {FloorCell(room2, 0, 0, 1024, -256, 2)};
    level.rooms = {EncodeRoom(room0), EncodeRoom(room1), EncodeRoom(room2)};
    return level;
}

// Floor points clear of the static and the item.
const Vector3d kRoom0Floor{2200, -256, 4300};
const Vector3d kRoom1Floor{3584, -256, 4608};
// The middle of the flat mesh, in its own axes.
const Vector3d kFlatMeshMiddle{300, 0, 0};

uint32_t Rgb(int red, int green, int blue) {
    return 0xFF000000u | (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) |
           static_cast<uint32_t>(blue);
}

// What the pages show: page 0 lit at half, page 1 under the water tint
// (150, 210, 255 of 255), pages 2 and 3 as they are.
const uint32_t kRoom0Lit = Rgb(100, 50, 25);
const uint32_t kRoom0FullBright = Rgb(200, 100, 50);
const uint32_t kRoom1Tinted = Rgb(28, 131, 80);
const uint32_t kRoom1Plain = Rgb(48, 160, 80);
const uint32_t kStaticColour = Rgb(64, 96, 224);
const uint32_t kItemColour = Rgb(240, 240, 240);
const uint32_t kFlippedFloor = Rgb(64, 96, 224);

bool Near(QRgb pixel, uint32_t colour) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > 4) {
            return false;
        }
    }
    return true;
}

std::string Hex(QRgb pixel) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", pixel & 0xFFFFFFu);
    return text;
}

// The pixel a level point is drawn at under camera, in a picture of width
// x height: through the view and projection, as the device does it.
QPoint PixelOf(const LevelCamera& camera, const Vector3d& level, int width, int height) {
    const D3DXVECTOR3 p = DisplayPoint(level);
    const D3DXMATRIX m = camera.ViewProjection();
    const float x = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0);
    const float y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1);
    const float w = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
    return QPoint(static_cast<int>((x / w + 1.0f) / 2.0f * static_cast<float>(width)),
                  static_cast<int>((1.0f - y / w) / 2.0f * static_cast<float>(height)));
}

void DoubleClickListBox(TListBox& list, int row) {
    QWidget& viewport = *list.viewport();
    const QPoint at = list.visualItemRect(list.item(row)).center();
    SendMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    SendMouse(viewport, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

class LevelFormTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        OpenDialogAnswer answer(scratch.Write("place.tr4", WriteLevelFile(PlaceLevel())));
        Form1->Open1->Click();
        Form1->Level1->Click();
        Settle();
        form = Form1->LevelWindow();
        ASSERT_NE(form, nullptr);
        ASSERT_NE(form->Scene(), nullptr);
    }

    QImage View() const { return form->ViewPanel->LastFrame().convertToFormat(QImage::Format_RGB32); }
    QPoint At(const Vector3d& level) const {
        return PixelOf(form->Camera(), level, form->ViewPanel->ClientWidth(), form->ViewPanel->ClientHeight());
    }
    QRgb PixelAt(const Vector3d& level) const {
        const QImage view = View();
        const QPoint at = At(level);
        EXPECT_TRUE(view.rect().contains(at)) << at.x() << "," << at.y();
        return view.rect().contains(at) ? view.pixel(at) : 0;
    }
    Vector3d StaticMiddle() const {
        return PlacementMatrix(form->Scene()->statics.at(0).placement).Apply(kFlatMeshMiddle);
    }
    Vector3d ItemMiddle() const {
        return ItemPartMatrix(*form->Scene(), form->Scene()->items.at(0), 0).Apply(kFlatMeshMiddle);
    }
    void Click(QPoint at) {
        SendMouse(*form->ViewPanel, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        SendMouse(*form->ViewPanel, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        Settle();
    }

    ScratchDirectory scratch;
    TLevelForm* form = nullptr;
};

TEST_F(LevelFormTest, OpensBesideTheMainWindowWithTheWholeLevelFramed) {
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    ASSERT_EQ(form->RoomList->Count(), 3);
    EXPECT_EQ(form->RoomList->Item(0), "Room 0 \u00B7 1 face");
    EXPECT_EQ(form->RoomList->Item(1), "Room 1 \u00B7 1 face \u00B7 water");
    EXPECT_EQ(form->RoomList->Item(2), "Room 2 \u00B7 1 face");

    // Rooms 0 and 1 (room 2 is drawn only flipped), whole, clear of the edges.
    const QImage view = View();
    QRect drawn;
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            if (view.pixel(x, y) != kMagenta) drawn |= QRect(x, y, 1, 1);
        }
    }
    EXPECT_GT(drawn.left(), 0);
    EXPECT_GT(drawn.top(), 0);
    EXPECT_LT(drawn.right(), view.width() - 1);
    EXPECT_LT(drawn.bottom(), view.height() - 1);
    EXPECT_GT(drawn.width(), view.width() / 2);
    EXPECT_TRUE(Near(PixelAt(kRoom0Floor), kRoom0Lit)) << Hex(PixelAt(kRoom0Floor));
    EXPECT_TRUE(Near(PixelAt(kRoom1Floor), kRoom1Tinted)) << Hex(PixelAt(kRoom1Floor));
    EXPECT_TRUE(Near(PixelAt(StaticMiddle()), kStaticColour)) << Hex(PixelAt(StaticMiddle()));
    EXPECT_TRUE(Near(PixelAt(ItemMiddle()), kItemColour)) << Hex(PixelAt(ItemMiddle()));

    // Two floors, the static and the item's one part: two triangles each.
    EXPECT_EQ(form->Drawn().rooms, 2u);
    EXPECT_EQ(form->Drawn().triangles, 8u);
    EXPECT_EQ(form->DrawnLabel->text().toStdString(), "2 rooms \u00B7 8 triangles drawn");
}

TEST_F(LevelFormTest, EachSwitchChangesWhatIsDrawnAndBackAgain) {
    struct SwitchCase {
        const char* name;
        TMenuItem* item;
        Vector3d probe;
        uint32_t before;
        uint32_t after;
    };
    const SwitchCase cases[] = {
        {"Room Lighting", form->RoomLighting1, kRoom0Floor, kRoom0Lit, kRoom0FullBright},
        {"Statics", form->Statics1, StaticMiddle(), kStaticColour, kRoom0Lit},
        {"Items", form->Items1, ItemMiddle(), kItemColour, kRoom0Lit},
        {"Flipped Rooms", form->FlippedRooms1, kRoom0Floor, kRoom0Lit, kFlippedFloor},
        {"Water Tint", form->WaterTint1, kRoom1Floor, kRoom1Tinted, kRoom1Plain},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item->Caption(), c.name);
        EXPECT_TRUE(Near(PixelAt(c.probe), c.before)) << Hex(PixelAt(c.probe));
        c.item->Click();
        Settle();
        EXPECT_TRUE(Near(PixelAt(c.probe), c.after)) << Hex(PixelAt(c.probe));
        c.item->Click();
        Settle();
        EXPECT_TRUE(Near(PixelAt(c.probe), c.before)) << Hex(PixelAt(c.probe));
    }
    // Flipped: room 2 stands in for room 0, without room 0's static.
    form->FlippedRooms1->Click();
    Settle();
    EXPECT_TRUE(Near(PixelAt(StaticMiddle()), kFlippedFloor)) << Hex(PixelAt(StaticMiddle()));
}

// A click names what is under it in the main window's ListBox2; a
// double-click on that line goes to it: a static's mesh is selected in the
// main list, an item's moveable in the Objects window, a room in the room
// list, framed.
TEST_F(LevelFormTest, AClickNamesWhatIsUnderItAndADoubleClickThereGoesToIt) {
    const QImage framed = View();
    struct PickCase {
        const char* name;
        Vector3d probe;
        std::string line;
        std::function<void()> expectWentThere;
    };
    const PickCase cases[] = {
        {"static", StaticMiddle(), "static 0 (mesh Objeto:0) in room 0",
         [] {
             EXPECT_EQ(Form1->ListBox1->ItemIndex(), 0);
             // ListBox2 has moved on to the mesh's facts.
             EXPECT_GT(Form1->ListBox2->Count(), 1);
         }},
        {"item", ItemMiddle(), "item 0: moveable 20 in room 0",
         [] {
             TObjectsForm* objects = Form1->ObjectsWindow();
             ASSERT_NE(objects, nullptr);
             EXPECT_TRUE(objects->isVisible());
             // Opened on the moveable of the selected mesh (19), then moved on.
             EXPECT_EQ(objects->ObjectList->ItemIndex(), 1);
         }},
        {"room", kRoom1Floor, "room 1",
         [this, &framed] {
             EXPECT_EQ(form->RoomList->ItemIndex(), 1);
             EXPECT_NE(View(), framed);
         }},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        form->FrameLevel1->Click();
        Settle();
        Click(At(c.probe));
        ASSERT_EQ(Form1->ListBox2->Count(), 1);
        EXPECT_EQ(Form1->ListBox2->Item(0), c.line);
        DoubleClickListBox(*Form1->ListBox2, 0);
        Settle();
        c.expectWentThere();
    }

    // Nothing under the click: the line stays.
    form->FrameLevel1->Click();
    Settle();
    Click(QPoint(1, 1));
    ASSERT_EQ(Form1->ListBox2->Count(), 1);
    EXPECT_EQ(Form1->ListBox2->Item(0), "room 1");
}

TEST_F(LevelFormTest, PickingARoomFramesIt) {
    ClickListBox(*form->RoomList, 1);
    Settle();
    // Room 1 fills the view's middle; room 0 has gone to one side.
    const QImage view = View();
    EXPECT_TRUE(Near(view.pixel(view.width() / 2, view.height() / 2), kRoom1Tinted));
    const QPoint room0 = At(kRoom0Floor);
    EXPECT_TRUE(!view.rect().contains(room0) || std::abs(room0.x() - view.width() / 2) > view.width() / 4);
    form->FrameLevel1->Click();
    Settle();
    EXPECT_EQ(form->RoomList->ItemIndex(), -1);
}

// W, A, S and D walk along the ground, a step a press; with View > Walk a
// left drag looks about from where the camera stands; F frames the level
// again exactly.
TEST_F(LevelFormTest, TheCameraWalksAndLooksAbout) {
    TPanel& panel = *form->ViewPanel;
    const LevelCamera framed = form->Camera();
    const QImage framedView = View();
    D3DXVECTOR3 ahead = framed.target - framed.eye;
    ahead.y = 0;
    D3DXVec3Normalize(&ahead, &ahead);
    // Looking along ahead, right is ahead turned a quarter clockwise from above.
    const D3DXVECTOR3 right(ahead.z, 0.0f, -ahead.x);
    struct WalkCase {
        int key;
        D3DXVECTOR3 step;
    };
    const float s = TLevelForm::kWalkStep;
    const WalkCase cases[] = {{Qt::Key_W, ahead * s}, {Qt::Key_S, ahead * -s}, {Qt::Key_D, right * s},
                              {Qt::Key_A, right * -s}};
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.key);
        const LevelCamera before = form->Camera();
        PressKey(panel, c.key);
        Settle();
        const D3DXVECTOR3 moved = form->Camera().eye - before.eye;
        const D3DXVECTOR3 targetMoved = form->Camera().target - before.target;
        for (const D3DXVECTOR3& m : {moved, targetMoved}) {
            EXPECT_NEAR(m.x, c.step.x, 0.01f);
            EXPECT_NEAR(m.y, c.step.y, 0.01f);
            EXPECT_NEAR(m.z, c.step.z, 0.01f);
        }
        EXPECT_NE(View(), framedView);
    }
    PressKey(panel, Qt::Key_W);
    Settle();
    EXPECT_NE(View(), framedView);

    // A left drag turns about the target, or with Walk looks from the eye.
    const LevelCamera walked = form->Camera();
    Drag(panel, Qt::LeftButton, QPoint(300, 200), QPoint(340, 200));
    Settle();
    EXPECT_NE(form->Camera().eye, walked.eye);
    EXPECT_EQ(form->Camera().target, walked.target);
    form->Walk1->Click();
    const LevelCamera orbited = form->Camera();
    Drag(panel, Qt::LeftButton, QPoint(300, 200), QPoint(340, 200));
    Settle();
    EXPECT_EQ(form->Camera().eye, orbited.eye);
    EXPECT_NE(form->Camera().target, orbited.target);

    PressKey(panel, Qt::Key_F);
    Settle();
    EXPECT_EQ(form->Camera().eye, framed.eye);
    EXPECT_EQ(form->Camera().target, framed.target);
    EXPECT_EQ(View(), framedView);
}

// A level change empties the window and fills it with the new level.
TEST_F(LevelFormTest, AnotherLevelRefillsTheWindow) {
    ClickListBox(*form->RoomList, 1);
    LevelDescription other = PlacedLevel();
    {
        OpenDialogAnswer answer(scratch.Write("one.tr4", WriteLevelFile(other)));
        Form1->Open1->Click();
        Settle();
    }
    ASSERT_EQ(form->RoomList->Count(), 1);
    EXPECT_EQ(form->RoomList->Item(0), "Room 0 \u00B7 1 face");
    EXPECT_EQ(form->RoomList->ItemIndex(), -1);
    EXPECT_EQ(form->Drawn().rooms, 1u);

    OpenDialogAnswer answer(scratch.Write("not.tr4", std::vector<uint8_t>{1, 2, 3}));
    Form1->Open1->Click();
    Settle();
    EXPECT_EQ(form->RoomList->Count(), 0);
    EXPECT_EQ(form->Scene(), nullptr);
    EXPECT_TRUE(form->DrawnLabel->text().isEmpty());
}

// File > "Export Level..." writes the level as one glTF scene, with the
// statics and items as the View menu shows them, and says what it wrote; a
// cancelled dialog writes nothing.
TEST_F(LevelFormTest, ExportLevelWritesTheSceneAsShown) {
    struct ExportCase {
        const char* file;  // nullptr: the dialog is cancelled
        bool statics;
        std::vector<const char*> written;
        std::string message;
    };
    const ExportCase cases[] = {
        {"level.glb", true, {"level.glb"}, "Exported 2 rooms, 1 static and 1 item to " + scratch.File("level.glb")},
        {"bare.gltf", false, {"bare.gltf", "bare.bin"},
         "Exported 2 rooms, 0 statics and 1 item to " + scratch.File("bare.gltf")},
        {nullptr, true, {}, ""},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "cancelled");
        const std::optional<std::string> answer =
            c.file ? std::optional<std::string>(scratch.File(c.file)) : std::nullopt;
        const TLevelForm::SaveHandler previous = TLevelForm::SetSaveHandler([&] { return answer; });
        form->Statics1->SetChecked(c.statics);
        const std::size_t boxesBefore = boxes.Calls().size();
        form->ExportLevel1->Click();
        TLevelForm::SetSaveHandler(previous);
        if (c.file == nullptr) {
            EXPECT_EQ(boxes.Calls().size(), boxesBefore);
            continue;
        }
        ASSERT_EQ(boxes.Calls().size(), boxesBefore + 1);
        EXPECT_EQ(boxes.Calls().back().text, c.message);
        for (const char* name : c.written) {
            std::ifstream file(scratch.File(name), std::ios::binary);
            EXPECT_TRUE(file.good()) << name;
        }
        if (std::string(c.file).ends_with(".glb")) {
            std::ifstream file(scratch.File(c.file), std::ios::binary);
            char magic[4] = {};
            file.read(magic, 4);
            EXPECT_EQ(std::string(magic, 4), "glTF");
        }
    }
}

}  // namespace
