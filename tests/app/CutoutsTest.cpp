// View > "Transparent Cut-outs" through the real window: on, the faces whose
// object texture is a cut-out lose exactly their texels of alpha 0, on both
// page depths; off, the panel shows what it always has.
#include <QImage>

#include <string>

#include "app/Main.h"
#include "app/ViewerSettings.h"
#include "level/writer/LevelWriter.h"
#include "platform/d3d8/SoftwareAdapter.h"
#include "render/dxDevice8.h"
#include "tests/app/AppTestSupport.h"

namespace {

constexpr QRgb kMagenta = 0xFFFF00FFu;
// The page's left half has red holes, its right half green ones, between
// blue solid texels, in blocks of 32 texels. Holes have alpha 0.
constexpr uint32_t kSolid32 = 0xFF0000FFu;
constexpr uint32_t kRedHole32 = 0x00FF0000u;
constexpr uint32_t kGreenHole32 = 0x0000FF00u;
constexpr uint16_t kSolid16 = 0x801F;     // 1-5-5-5 blue, alpha bit 1
constexpr uint16_t kRedHole16 = 0x7C00;   // alpha bit 0
constexpr uint16_t kGreenHole16 = 0x03E0;  // alpha bit 0
constexpr QRgb kRedShown = 0xFFFF0000u;
constexpr QRgb kGreenShown = 0xFF00FF00u;

bool IsHole(int x, int y) { return (x / 32 + y / 32) % 2 == 0; }

// Two quads side by side facing the camera: the left one's object texture
// (the page's left half) is a cut-out (attribute 1), the right one's (the
// right half) is not.
LevelDescription CheckedLevel() {
    LevelDescription level;
    AppendTile(level.textiles32, 4, [](int x, int y) {
        return !IsHole(x, y) ? kSolid32 : x < 128 ? kRedHole32 : kGreenHole32;
    });
    AppendTile(level.textiles16, 2, [](int x, int y) {
        return uint32_t{!IsHole(x, y) ? kSolid16 : x < 128 ? kRedHole16 : kGreenHole16};
    });
    const struct {
        uint16_t attribute;
        uint8_t left, right;
    } kHalves[] = {{1, 0, 127}, {0, 128, 255}};
    for (const auto& half : kHalves) {
        ObjectTextureDescription texture;
        texture.attribute = half.attribute;
        texture.corners = {{{0, half.left, 0, 0}, {0, half.right, 0, 0}, {0, half.right, 0, 255}, {0, half.left, 0, 255}}};
        level.objectTextures.push_back(texture);
    }
    MeshDescription mesh;
    mesh.vertices = {{-200, -100, 0}, {0, -100, 0}, {0, 100, 0}, {-200, 100, 0},
                     {0, -100, 0},    {200, -100, 0}, {200, 100, 0}, {0, 100, 0}};
    mesh.quads = {{{0, 1, 2, 3}, 0}, {{4, 5, 6, 7}, 1}};
    level.meshes = {mesh};
    return level;
}

class CutoutsTest : public MainWindowTest {
protected:
    QImage FrameAt(float angle) {
        spinAngle = angle;
        Form1->FormPaint(Form1);
        return Form1->Panel1->LastFrame().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(CutoutsTest, CutoutsOnAndOffDifferExactlyInTheHolesOfCutoutFaces) {
    for (D3DFORMAT refused : {D3DFMT_UNKNOWN, D3DFMT_X8R8G8B8}) {
        SCOPED_TRACE(refused == D3DFMT_UNKNOWN ? "32-bit pages" : "16-bit pages");
        softd3d::RefuseTextureFormat(refused);
        TemporaryFile file(WriteLevelFile(CheckedLevel()));
        {
            OpenDialogAnswer answer(file.path());
            Form1->Open1->Click();
        }
        softd3d::RefuseTextureFormat(D3DFMT_UNKNOWN);
        ClickListBox(*Form1->ListBox1, 0);
        Settle();

        ASSERT_FALSE(Form1->TransparentCutouts1->Checked());
        const QImage off = FrameAt(0.2f);
        Form1->TransparentCutouts1->Click();
        ASSERT_TRUE(Form1->TransparentCutouts1->Checked());
        const QImage on = FrameAt(0.2f);
        Form1->TransparentCutouts1->Click();
        EXPECT_TRUE(FrameAt(0.2f) == off) << "turning cut-outs off again brings back the picture";

        ASSERT_EQ(on.size(), off.size());
        int holes = 0;
        int keptHoles = 0;
        for (int y = 0; y < off.height(); ++y) {
            for (int x = 0; x < off.width(); ++x) {
                if (off.pixel(x, y) == kRedShown) {
                    ++holes;
                    ASSERT_EQ(on.pixel(x, y), kMagenta) << x << ", " << y;
                } else {
                    keptHoles += off.pixel(x, y) == kGreenShown ? 1 : 0;
                    ASSERT_EQ(on.pixel(x, y), off.pixel(x, y)) << x << ", " << y;
                }
            }
        }
        EXPECT_GT(holes, 1000) << "the cut-out face shows its holes";
        EXPECT_GT(keptHoles, 1000) << "the other face keeps its alpha-0 texels";
    }
}

TEST_F(CutoutsTest, TheChoiceIsRememberedAcrossWindows) {
    EXPECT_FALSE(ReadBoolSetting(kTransparentCutoutsSetting, false));
    Form1->TransparentCutouts1->Click();
    EXPECT_TRUE(ReadBoolSetting(kTransparentCutoutsSetting, false));
    Form1->Close();
    Application->DestroyForms();
    Application->CreateForm(Form1);
    EXPECT_TRUE(Form1->TransparentCutouts1->Checked());
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->Cutouts());
}

}  // namespace
