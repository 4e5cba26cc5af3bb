// The View menu and the camera the user steers in the panel, through the
// real window, with the frames read back from the panel.
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/ViewerSettings.h"
#include "level/Lista_Mesh.h"
#include "level/writer/LevelWriter.h"
#include "platform/d3d8/d3dx8.h"
#include "render/dxDevice8.h"
#include "tests/app/AppTestSupport.h"

namespace {

constexpr QRgb kMagenta = 0xFFFF00FFu;
constexpr uint32_t kBlue32 = 0xFF3060A0u;

// A square of 2 * half units facing +z, its middle at offset from the
// mesh's origin (level coordinates), textured with the whole of page 0.
MeshDescription Square(ShortVector centre, ShortVector offset, int16_t half) {
    MeshDescription mesh;
    mesh.centre = centre;
    const auto at = [&](int dx, int dy) {
        return ShortVector{static_cast<int16_t>(offset.x + dx), static_cast<int16_t>(offset.y + dy), offset.z};
    };
    mesh.vertices = {at(-half, -half), at(half, -half), at(half, half), at(-half, half)};
    mesh.quads = {{{0, 1, 2, 3}, 0}};
    return mesh;
}

LevelDescription LevelOf(const std::vector<MeshDescription>& meshes) {
    LevelDescription level;
    AppendSolidTile(level.textiles32, 4, kBlue32);
    AppendSolidTile(level.textiles16, 2, 0xF800u);
    ObjectTextureDescription whole;
    whole.corners = {{{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 255}, {0, 0, 0, 255}}};
    level.objectTextures.push_back(whole);
    level.meshes = meshes;
    return level;
}

// The box round every pixel that is not magenta; empty when all are.
QRect DrawnArea(const QImage& frame) {
    QRect area;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (frame.pixel(x, y) != kMagenta) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

QRgb CentrePixelOf(const QImage& frame) { return frame.pixel(frame.width() / 2, frame.height() / 2); }

D3DXMATRIX LookAt(D3DXVECTOR3 eye, D3DXVECTOR3 target) {
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    return view;
}

class ViewCameraTest : public MainWindowTest {
protected:
    void Open(const LevelDescription& description) {
        TemporaryFile file(WriteLevelFile(description));
        OpenDialogAnswer answer(file.path());
        Form1->Open1->Click();
    }

    void Select(int row) {
        ClickListBox(*Form1->ListBox1, row);
        Settle();
    }

    // One frame drawn with the spin at angle before it advances.
    QImage FrameAt(float angle) {
        spinAngle = angle;
        Form1->FormPaint(Form1);
        return Form1->Panel1->LastFrame().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(ViewCameraTest, TheViewMenuOffersFramingResetAndPause) {
    const QList<QAction*> topLevel = Form1->menuBar()->actions();
    ASSERT_EQ(topLevel.size(), 2);
    EXPECT_EQ(topLevel[1], Form1->View1);
    std::vector<std::string> items;
    for (const QAction* action : Form1->View1->menu()->actions()) {
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Frame Mesh", "Frame Each Mesh", "Reset View", "-", "Pause Spin", "-",
                                               "Transparent Cut-outs"}));
    EXPECT_EQ(Form1->FrameMesh1->ShortCut(), "F");
    EXPECT_EQ(Form1->PauseSpin1->ShortCut(), "Space");
    EXPECT_FALSE(Form1->FrameEachMesh1->Checked());
    EXPECT_FALSE(Form1->PauseSpin1->Checked());
    EXPECT_FALSE(Form1->TransparentCutouts1->Checked());
    // The File items keep their captions and gain the usual keys.
    EXPECT_EQ(Form1->Open1->Caption(), "Open Source");
    EXPECT_EQ(Form1->Open1->ShortCut(), "Ctrl+O");
    EXPECT_EQ(Form1->Exit1->Caption(), "Exit");
    EXPECT_EQ(Form1->Exit1->ShortCut(), "Ctrl+Q");
}

// A mesh whose vertices lie 3000 units from its origin: the viewer's own
// camera shows nothing of it; framed, it is whole, centred and clear of
// every edge. The menu, the F key and a double-click in the panel frame it.
TEST_F(ViewCameraTest, FrameMeshShowsAFarOffMeshWholeAndCentred) {
    Open(LevelOf({Square({0, 0, 0}, {3000, -2000, 0}, 150)}));
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"menu", [] { Form1->FrameMesh1->Click(); }},
        {"double-click", [] {
             SendMouse(*Form1->Panel1, QEvent::MouseButtonDblClick, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
         }},
    };
    for (const auto& [name, frame] : ways) {
        SCOPED_TRACE(name);
        Select(0);
        ASSERT_TRUE(DrawnArea(FrameAt(0.0f)).isEmpty()) << "the viewer's own camera shows the mesh";
        frame();
        const QImage shown = FrameAt(0.0f);
        const QRect drawn = DrawnArea(shown);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_EQ(CentrePixelOf(shown), kBlue32);
        EXPECT_GT(drawn.left(), 0);
        EXPECT_GT(drawn.top(), 0);
        EXPECT_LT(drawn.right(), shown.width() - 1);
        EXPECT_LT(drawn.bottom(), shown.height() - 1);
        // Facing the camera, the square is centred to a pixel and fills most
        // of the panel (turned edge-on its near edge comes closer, which the
        // framing leaves room for).
        EXPECT_LE(std::abs(drawn.left() - (shown.width() - 1 - drawn.right())), 1);
        EXPECT_LE(std::abs(drawn.top() - (shown.height() - 1 - drawn.bottom())), 1);
        EXPECT_GT(drawn.width(), shown.width() * 6 / 10);
        // At any angle of the spin it stays clear of the edges.
        for (float angle : {0.4f, 0.785f, 1.2f, 2.0f}) {
            const QRect turned = DrawnArea(FrameAt(angle));
            EXPECT_TRUE(QRect(1, 1, shown.width() - 2, shown.height() - 2).contains(turned)) << angle;
        }
    }
}

TEST_F(ViewCameraTest, FrameEachMeshFramesEverySelectionAndIsRemembered) {
    Open(LevelOf({Square({0, 0, 0}, {3000, -2000, 0}, 150), Square({0, 0, 0}, {-4000, 1000, 0}, 20)}));
    Form1->FrameEachMesh1->Click();
    EXPECT_TRUE(Form1->FrameEachMesh1->Checked());
    EXPECT_TRUE(ReadBoolSetting(kFrameEachMeshSetting, false));
    for (int row : {0, 1}) {
        Select(row);
        EXPECT_FALSE(Form1->View().Untouched());
        EXPECT_EQ(CentrePixelOf(FrameAt(0.0f)), kBlue32) << row;
    }

    // A new window reads the setting back.
    Form1->Close();
    Application->DestroyForms();
    Application->CreateForm(Form1);
    EXPECT_TRUE(Form1->FrameEachMesh1->Checked());
    Form1->FrameEachMesh1->Click();
    EXPECT_FALSE(ReadBoolSetting(kFrameEachMeshSetting, true));
}

// Dragging with each button and a wheel step change the picture; Reset View
// brings back the viewer's own camera and its frame, pixel for pixel.
TEST_F(ViewCameraTest, DragAndWheelChangeThePictureAndResetViewRestoresItExactly) {
    Open(LevelOf({Square({100, -50, 20}, {0, 0, 0}, 200)}));
    Select(0);
    const D3DXMATRIX specifiedView = device->GetView();
    EXPECT_TRUE(specifiedView == LookAt({100.0f, 50.0f, 1020.0f}, {100.0f, 50.0f, 20.0f}));
    const QImage specified = FrameAt(0.25f);
    ASSERT_FALSE(DrawnArea(specified).isEmpty());

    struct Input {
        const char* name;
        std::function<void()> act;
    };
    const Input inputs[] = {
        {"left-drag orbits", [] { Drag(*Form1->Panel1, Qt::LeftButton, {150, 180}, {190, 150}); }},
        {"right-drag pans", [] { Drag(*Form1->Panel1, Qt::RightButton, {150, 180}, {190, 150}); }},
        {"middle-drag pans", [] { Drag(*Form1->Panel1, Qt::MiddleButton, {150, 180}, {120, 200}); }},
        {"wheel zooms in", [] { Wheel(*Form1->Panel1, 120); }},
        {"wheel zooms out", [] { Wheel(*Form1->Panel1, -120); }},
        {"arrow key turns", [] { PressKey(*Form1->Panel1, Qt::Key_Left); }},
        {"shift+arrow pans", [] { PressKey(*Form1->Panel1, Qt::Key_Up, Qt::ShiftModifier); }},
        {"plus zooms", [] { PressKey(*Form1->Panel1, Qt::Key_Plus); }},
        {"minus zooms", [] { PressKey(*Form1->Panel1, Qt::Key_Minus); }},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        input.act();
        EXPECT_FALSE(device->GetView() == specifiedView);
        EXPECT_FALSE(FrameAt(0.25f) == specified) << "the picture did not change";
        Form1->ResetView1->Click();
        EXPECT_TRUE(device->GetView() == specifiedView);
        EXPECT_TRUE(Form1->View().Untouched());
        EXPECT_TRUE(FrameAt(0.25f) == specified) << "Reset View left a different picture";
    }
}

TEST_F(ViewCameraTest, PauseSpinStopsTheSpinAndKeepsTheAngle) {
    Open(LevelOf({Square({0, 0, 0}, {0, 0, 0}, 200)}));
    Select(0);
    Form1->PauseSpin1->Click();
    ASSERT_TRUE(Form1->PauseSpin1->Checked());
    spinAngle = 0.5f;
    const QImage paused = FrameAt(0.5f);
    for (int i = 0; i < 5; ++i) {
        Application->HandleMessage();
    }
    EXPECT_EQ(spinAngle, 0.5f);
    EXPECT_TRUE(Form1->Panel1->LastFrame().convertToFormat(QImage::Format_RGB32) == paused);

    Form1->PauseSpin1->Click();
    Application->HandleMessage();
    EXPECT_GT(spinAngle, 0.5f);
}

// Keys that move the selection in the list select and aim as a click does.
TEST_F(ViewCameraTest, ArrowKeysInTheListSelectAndAimAsAClick) {
    const std::vector<ShortVector> centres = {{0, 0, 0}, {100, 200, -50}, {-300, 40, 500}, {7, 8, 9}};
    std::vector<MeshDescription> meshes;
    for (const ShortVector& centre : centres) {
        meshes.push_back(Square(centre, {0, 0, 0}, 100));
    }
    Open(LevelOf(meshes));
    Form1->ListBox1->setFocus();
    struct KeyCase {
        int key;
        int row;
    };
    const KeyCase keys[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_End, 3},     {Qt::Key_Up, 2},
                            {Qt::Key_Home, 0}, {Qt::Key_PageDown, 3}, {Qt::Key_PageUp, 0}};
    for (const KeyCase& key : keys) {
        SCOPED_TRACE(key.key);
        PressKey(*Form1->ListBox1, key.key);
        ASSERT_EQ(Form1->ListBox1->ItemIndex(), key.row);
        trMesh* mesh = nullptr;
        ASSERT_EQ(meshList->GetMesh(key.row, mesh), 1);
        EXPECT_EQ(currentMesh, mesh);
        EXPECT_EQ(currentBuffer, meshList->GetBuffer(key.row));
        const ShortVector& c = centres[static_cast<size_t>(key.row)];
        const D3DXVECTOR3 at(c.x, static_cast<float>(-c.y), c.z);
        EXPECT_TRUE(device->GetView() == LookAt({at.x, at.y, at.z + 1000.0f}, at));
    }
}

// Without a selected mesh the panel's input has nothing to act on.
TEST_F(ViewCameraTest, InputWithoutASelectedMeshChangesNothing) {
    Open(LevelOf({Square({0, 0, 0}, {0, 0, 0}, 200)}));
    const D3DXMATRIX before = device->GetView();
    Drag(*Form1->Panel1, Qt::LeftButton, {10, 10}, {100, 100});
    Wheel(*Form1->Panel1, 240);
    Form1->FrameMesh1->Click();
    Form1->ResetView1->Click();
    EXPECT_TRUE(device->GetView() == before);
    EXPECT_TRUE(Form1->View().Untouched());
    EXPECT_TRUE(DrawnArea(FrameAt(0.0f)).isEmpty());
}

}  // namespace
