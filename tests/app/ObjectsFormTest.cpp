// The Objects window, offscreen: it lists the level's objects, shows the one
// picked framed in its view, and plays and steps its animation.
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QThread>

#include "app/Main.h"
#include "app/ObjectsForm.h"
#include "level/writer/AnimationRecords.h"
#include "level/writer/ObjectRecords.h"
#include "tests/app/AppTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

using Axis = SingleAxisRotation::Axis;

// Object 20: two squares of 100 units side by side, 200 apart; its one
// animation's second frame turns the root a quarter about z, which hangs
// the second square below the first. Static 12 is the first square.
LevelDescription ObjectLevel() {
    LevelDescription level = OnePageLevel();
    level.meshes = {FacingSquare(50), FacingSquare(50)};
    level.meshTrees = EncodeMeshTree({{0, 200, 0, 0}});
    level.frames = EncodeFrames(
        {
            {.bounds = {}, .offset = {0, 0, 0}, .rotations = {SingleAxisRotation{Axis::Z, 0}}},
            {.bounds = {}, .offset = {0, 0, 0}, .rotations = {SingleAxisRotation{Axis::Z, 1024}}},
        },
        11);
    level.animations = EncodeAnimations({{.frameOffset = 0, .frameRate = 1, .frameSize = 11}});
    level.moveables = EncodeMoveables({{.objectID = 20, .numMeshes = 2, .startingMesh = 0, .animation = 0}});
    level.staticMeshes = EncodeStaticMeshes({{.id = 12, .mesh = 0}});
    return level;
}

// The columns and rows that hold a pixel other than the background.
QRect Drawn(const QImage& picture) {
    QRect drawn;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != kMagenta) drawn |= QRect(x, y, 1, 1);
        }
    }
    return drawn;
}

class ObjectsFormTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        levelPath = scratch.Write("objects.tr4", WriteLevelFile(ObjectLevel()));
        OpenDialogAnswer answer(levelPath);
        Form1->Open1->Click();
        Form1->Objects1->Click();
        Settle();
        objects = Form1->ObjectsWindow();
        ASSERT_NE(objects, nullptr);
    }

    QImage View() const { return objects->ViewPanel->LastFrame().convertToFormat(QImage::Format_RGB32); }

    // Handles events until the shown frame is another, for at most a second.
    bool WaitForNextFrame() {
        const uint32_t before = objects->ShownFrame();
        QElapsedTimer waited;
        waited.start();
        while (objects->ShownFrame() == before && waited.elapsed() < 1000) {
            Application->ProcessMessages();
            QThread::msleep(2);
        }
        return objects->ShownFrame() != before;
    }

    ScratchDirectory scratch;
    std::string levelPath;
    TObjectsForm* objects = nullptr;
};

TEST_F(ObjectsFormTest, ListsMoveablesAndStatics) {
    ASSERT_EQ(objects->ObjectList->Count(), 2);
    EXPECT_EQ(objects->ObjectList->Item(0), "Moveable 20 \u00B7 2 meshes \u00B7 1 animation");
    EXPECT_EQ(objects->ObjectList->Item(1), "Static 12");
    EXPECT_TRUE(objects->isVisible());
}

// The camera frames the object over its whole animation, so that playing
// it never leaves the view: both frames together are centred.
TEST_F(ObjectsFormTest, SelectingAnObjectShowsItFramedOverItsAnimation) {
    ClickListBox(*objects->ObjectList, 0);
    Settle();
    ASSERT_EQ(objects->AnimationList->Count(), 1);
    EXPECT_EQ(objects->AnimationList->Item(0), "Animation 0 \u00B7 2 frames");
    EXPECT_EQ(objects->AnimationList->ItemIndex(), 0);
    EXPECT_EQ(objects->ShownFrame(), 0u);
    const QImage sideBySide = View();
    ASSERT_FALSE(sideBySide.isNull());
    const QRect first = Drawn(sideBySide);
    // Side by side, filling most of the width, clear of the edges.
    EXPECT_GT(first.width(), sideBySide.width() * 6 / 10);
    EXPECT_LT(first.height(), first.width() / 2);
    EXPECT_NEAR(first.center().x(), sideBySide.width() / 2, 2);
    objects->StepButton->click();
    const QImage hanging = View();
    const QRect both = first | Drawn(hanging);
    EXPECT_GT(both.left(), 0);
    EXPECT_GT(both.top(), 0);
    EXPECT_LT(both.right(), hanging.width() - 1);
    EXPECT_LT(both.bottom(), hanging.height() - 1);
    EXPECT_NEAR(both.center().x(), hanging.width() / 2, 2);
    EXPECT_NEAR(both.center().y(), hanging.height() / 2, 2);
}

TEST_F(ObjectsFormTest, PlayingAdvancesThePictureAndPauseHoldsIt) {
    ClickListBox(*objects->ObjectList, 0);
    Settle();
    const QImage first = View();
    objects->PlayButton->click();
    EXPECT_TRUE(objects->Playing());
    EXPECT_EQ(objects->PlayButton->text().toStdString(), "Pause");
    ASSERT_TRUE(WaitForNextFrame());
    EXPECT_EQ(objects->ShownFrame(), 1u);
    const QImage second = View();
    EXPECT_NE(second, first);
    // Hanging: the drawing is now taller than wide.
    const QRect drawn = Drawn(second);
    EXPECT_GT(drawn.height(), drawn.width());
    ASSERT_TRUE(WaitForNextFrame());  // and round again
    EXPECT_EQ(objects->ShownFrame(), 0u);
    EXPECT_EQ(View(), first);

    objects->PlayButton->click();
    EXPECT_FALSE(objects->Playing());
    EXPECT_FALSE(WaitForNextFrame());
}

TEST_F(ObjectsFormTest, StepShowsTheNextFrameAndWrapsAround) {
    ClickListBox(*objects->ObjectList, 0);
    Settle();
    const QImage first = View();
    objects->StepButton->click();
    EXPECT_EQ(objects->ShownFrame(), 1u);
    EXPECT_NE(View(), first);
    objects->StepButton->click();
    EXPECT_EQ(objects->ShownFrame(), 0u);
    EXPECT_EQ(View(), first);
}

TEST_F(ObjectsFormTest, StaticShowsAsItIsAndHasNoAnimations) {
    ClickListBox(*objects->ObjectList, 1);
    Settle();
    EXPECT_EQ(objects->AnimationList->Count(), 0);
    const QRect drawn = Drawn(View());
    EXPECT_NEAR(drawn.width(), drawn.height(), 2);  // one square
    EXPECT_GT(drawn.width(), View().width() / 2);
    objects->PlayButton->click();
    EXPECT_FALSE(objects->Playing());
}

TEST_F(ObjectsFormTest, OpeningAnotherLevelRelistsTheObjects) {
    ClickListBox(*objects->ObjectList, 0);
    objects->PlayButton->click();
    LevelDescription other = ObjectLevel();
    other.staticMeshes.clear();
    OpenDialogAnswer answer(scratch.Write("other.tr4", WriteLevelFile(other)));
    Form1->Open1->Click();
    Settle();
    EXPECT_EQ(objects->ObjectList->Count(), 1);
    EXPECT_EQ(objects->AnimationList->Count(), 0);
    EXPECT_FALSE(objects->Playing());
}

}  // namespace
