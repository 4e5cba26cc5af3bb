// The Objects window, offscreen: it lists the level's objects, shows the one
// picked framed in its view, and plays and steps its animation.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QThread>

#include <functional>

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

// Pixels drawn in column x.
int ColumnHeight(const QImage& picture, int x) {
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y) {
        if (picture.pixel(x, y) != kMagenta) ++drawn;
    }
    return drawn;
}

// Pixels drawn in row y.
int RowWidth(const QImage& picture, int y) {
    int drawn = 0;
    for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixel(x, y) != kMagenta) ++drawn;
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

// The view is steered as the main panel is. Each input changes the picture
// the way its control says, measured on the static square facing the
// camera, framed in the middle; F and a double-click frame it again exactly.
TEST_F(ObjectsFormTest, TheViewIsSteeredLikeTheMainPanelAndFramingRestoresIt) {
    ClickListBox(*objects->ObjectList, 1);
    Settle();
    TPanel& panel = *objects->ViewPanel;
    const QImage framed = View();
    const QRect before = Drawn(framed);
    ASSERT_FALSE(before.isEmpty());
    const QPoint middle(framed.width() / 2, framed.height() / 2);
    ASSERT_LE((before.center() - middle).manhattanLength(), 2);
    const int edgeBefore = ColumnHeight(framed, before.left() + 2);
    ASSERT_EQ(edgeBefore, ColumnHeight(framed, before.right() - 2));

    struct Input {
        const char* name;
        std::function<void()> act;
        std::function<void(const QImage&, const QRect&)> expect;
    };
    // Turned about the vertical axis: narrower, with the side named nearer
    // (taller) than the other. The model turns the way the mouse moves, or
    // the arrow points, as if held: its front goes right, its left side
    // comes nearer.
    const auto turned = [&](bool rightNearer) {
        return [&, rightNearer](const QImage& shown, const QRect& drawn) {
            EXPECT_LT(drawn.width(), before.width() * 95 / 100);
            const int left = ColumnHeight(shown, drawn.left() + 2);
            const int right = ColumnHeight(shown, drawn.right() - 2);
            EXPECT_EQ(right > edgeBefore && left < edgeBefore, rightNearer) << left << " " << right;
            EXPECT_EQ(left > edgeBefore && right < edgeBefore, !rightNearer) << left << " " << right;
        };
    };
    const auto scaled = [&](double factor) {
        return [&, factor](const QImage&, const QRect& drawn) {
            EXPECT_NEAR(drawn.width(), before.width() * factor, 2);
            EXPECT_NEAR(drawn.height(), before.height() * factor, 2);
            EXPECT_LE((drawn.center() - before.center()).manhattanLength(), 2);
        };
    };
    const auto moved = [&](int dx, int dy) {
        return [&, dx, dy](const QImage&, const QRect& drawn) {
            EXPECT_NEAR(drawn.width(), before.width(), 1);
            EXPECT_NEAR(drawn.height(), before.height(), 1);
            EXPECT_NEAR(drawn.center().x() - before.center().x(), dx, 1);
            EXPECT_NEAR(drawn.center().y() - before.center().y(), dy, 1);
        };
    };
    const auto pressed = [&](int key, int times) {
        return [&, key, times] {
            for (int i = 0; i < times; ++i) PressKey(panel, key);
        };
    };
    const int panStep = static_cast<int>(panel.width() * PanelCameraInput::kPanPerKey);
    const Input inputs[] = {
        {"left-drag right", [&] { Drag(panel, Qt::LeftButton, {100, 200}, {160, 200}); }, turned(false)},
        {"right arrow", pressed(Qt::Key_Right, 6), turned(false)},
        {"left-drag left", [&] { Drag(panel, Qt::LeftButton, {160, 200}, {100, 200}); }, turned(true)},
        {"left arrow", pressed(Qt::Key_Left, 6), turned(true)},
        {"left-drag down looks down on it",
         [&] { Drag(panel, Qt::LeftButton, {200, 100}, {200, 160}); },
         [&](const QImage& shown, const QRect& drawn) {
             // Tilted back: shorter, its top edge nearer (wider) than its bottom.
             EXPECT_LT(drawn.height(), before.height() * 90 / 100);
             EXPECT_GT(RowWidth(shown, drawn.top() + 2), RowWidth(shown, drawn.bottom() - 2) + 10);
         }},
        {"right-drag pans", [&] { Drag(panel, Qt::RightButton, {100, 100}, {140, 70}); }, moved(40, -30)},
        {"middle-drag pans", [&] { Drag(panel, Qt::MiddleButton, {100, 100}, {70, 125}); }, moved(-30, 25)},
        {"shift+right pans", [&] { PressKey(panel, Qt::Key_Right, Qt::ShiftModifier); }, moved(panStep, 0)},
        {"wheel up zooms in", [&] { Wheel(panel, 120); }, scaled(ViewControl::kZoomStep)},
        {"wheel down zooms out", [&] { Wheel(panel, -120); }, scaled(1.0 / ViewControl::kZoomStep)},
        {"plus zooms in", pressed(Qt::Key_Plus, 1), scaled(ViewControl::kZoomStep)},
        {"minus zooms out", pressed(Qt::Key_Minus, 1), scaled(1.0 / ViewControl::kZoomStep)},
    };
    bool byKey = true;
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        input.act();
        const QImage shown = View();
        const QRect drawn = Drawn(shown);
        ASSERT_FALSE(drawn.isEmpty());
        input.expect(shown, drawn);
        // Framing again, by key and by double-click in turn.
        if (byKey) {
            PressKey(panel, Qt::Key_F);
        } else {
            SendMouse(panel, QEvent::MouseButtonDblClick, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
        }
        byKey = !byKey;
        EXPECT_EQ(View(), framed) << "framing again left another picture";
    }
}

// A steered view lasts until another object or animation is picked, which
// is framed afresh.
TEST_F(ObjectsFormTest, PickingAnObjectFramesItAfresh) {
    ClickListBox(*objects->ObjectList, 0);
    Settle();
    const QImage framed = View();
    for (int i = 0; i < 6; ++i) {
        Wheel(*objects->ViewPanel, 120);
    }
    ASSERT_NE(View(), framed);
    ClickListBox(*objects->AnimationList, 0);
    EXPECT_EQ(View(), framed);

    Drag(*objects->ViewPanel, Qt::RightButton, {10, 10}, {300, 300});
    ClickListBox(*objects->ObjectList, 1);
    ClickListBox(*objects->ObjectList, 0);
    EXPECT_EQ(View(), framed);
}

TEST_F(ObjectsFormTest, SpaceInTheViewPlaysAndPauses) {
    ClickListBox(*objects->ObjectList, 0);
    Settle();
    PressKey(*objects->ViewPanel, Qt::Key_Space);
    EXPECT_TRUE(objects->Playing());
    EXPECT_TRUE(WaitForNextFrame());
    PressKey(*objects->ViewPanel, Qt::Key_Space);
    EXPECT_FALSE(objects->Playing());
}

// A level without moveables shows nothing at first: the view has nothing
// to steer.
TEST_F(ObjectsFormTest, InputWithoutAnObjectChangesNothing) {
    LevelDescription staticsOnly = ObjectLevel();
    staticsOnly.moveables.clear();
    OpenDialogAnswer answer(scratch.Write("statics.tr4", WriteLevelFile(staticsOnly)));
    Form1->Open1->Click();
    Settle();
    ASSERT_EQ(objects->ObjectList->Count(), 1);
    EXPECT_EQ(objects->ObjectList->ItemIndex(), -1);
    const QImage empty = View();
    EXPECT_TRUE(Drawn(empty).isEmpty());
    TPanel& panel = *objects->ViewPanel;
    Drag(panel, Qt::LeftButton, {10, 10}, {100, 100});
    Drag(panel, Qt::RightButton, {10, 10}, {100, 100});
    Wheel(panel, 240);
    PressKey(panel, Qt::Key_Left);
    PressKey(panel, Qt::Key_F);
    PressKey(panel, Qt::Key_Space);
    EXPECT_TRUE(objects->View().Untouched());
    EXPECT_FALSE(objects->Playing());
    EXPECT_EQ(View(), empty);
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

// The new level's first moveable is shown afresh, paused.
TEST_F(ObjectsFormTest, OpeningAnotherLevelRelistsTheObjects) {
    ClickListBox(*objects->ObjectList, 1);
    LevelDescription other = ObjectLevel();
    other.staticMeshes.clear();
    OpenDialogAnswer answer(scratch.Write("other.tr4", WriteLevelFile(other)));
    Form1->Open1->Click();
    Settle();
    EXPECT_EQ(objects->ObjectList->Count(), 1);
    EXPECT_EQ(objects->ObjectList->ItemIndex(), 0);
    EXPECT_EQ(objects->AnimationList->Count(), 1);
    EXPECT_EQ(objects->AnimationList->ItemIndex(), 0);
    EXPECT_FALSE(objects->Playing());
}

// File > Objects... opens on the moveable that uses the mesh selected in
// the main list, or else the first moveable, in its first animation, framed:
// the picture a click on that entry shows. Moveable 20 is meshes 0 and 1,
// moveable 30 (no animations) the tall mesh 2, static 12 mesh 3.
class ObjectsWindowOpensTest : public MainWindowTest {};

TEST_F(ObjectsWindowOpensTest, OnTheMoveableOfTheSelectedMeshOrElseTheFirst) {
    LevelDescription description = ObjectLevel();
    MeshDescription tall = FacingSquare(20);
    for (ShortVector& vertex : tall.vertices) {
        vertex.y = static_cast<int16_t>(vertex.y * 4);
    }
    description.meshes = {FacingSquare(50), FacingSquare(50), tall, FacingSquare(30)};
    description.moveables = EncodeMoveables({{.objectID = 20, .numMeshes = 2, .startingMesh = 0, .animation = 0},
                                             {.objectID = 30, .numMeshes = 1, .startingMesh = 2}});
    description.staticMeshes = EncodeStaticMeshes({{.id = 12, .mesh = 3}});
    ScratchDirectory scratch;
    OpenDialogAnswer answer(scratch.Write("two.tr4", WriteLevelFile(description)));
    Form1->Open1->Click();
    Settle();

    struct OpenCase {
        int selectedMesh;  // -1: none selected
        int shownRow;
    };
    const OpenCase cases[] = {{-1, 0}, {2, 1}, {1, 0}, {3, 0}};
    std::vector<QImage> opened;
    TObjectsForm* objects = nullptr;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE("mesh " + std::to_string(c.selectedMesh));
        if (c.selectedMesh >= 0) {
            ClickListBox(*Form1->ListBox1, c.selectedMesh);
        }
        Form1->Objects1->Click();
        Settle();
        objects = Form1->ObjectsWindow();
        ASSERT_NE(objects, nullptr);
        EXPECT_TRUE(objects->isVisible());
        EXPECT_EQ(objects->ObjectList->ItemIndex(), c.shownRow);
        EXPECT_EQ(objects->AnimationList->ItemIndex(), c.shownRow == 0 ? 0 : -1);
        EXPECT_EQ(objects->ShownFrame(), 0u);
        EXPECT_FALSE(objects->Playing());
        opened.push_back(objects->ViewPanel->LastFrame().convertToFormat(QImage::Format_RGB32));
        objects->Close();
        Settle();
    }

    // What a click on each entry shows.
    Form1->Objects1->Click();
    Settle();
    std::vector<QImage> clicked;
    for (int row : {0, 1}) {
        ClickListBox(*objects->ObjectList, row);
        Settle();
        clicked.push_back(objects->ViewPanel->LastFrame().convertToFormat(QImage::Format_RGB32));
        const QRect drawn = Drawn(clicked.back());
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_NEAR(drawn.center().x(), clicked.back().width() / 2, 2);
    }
    ASSERT_NE(clicked[0], clicked[1]);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(opened[i], clicked[static_cast<std::size_t>(cases[i].shownRow)]) << "mesh " << cases[i].selectedMesh;
    }

    // While the window is open, the main list does not move its selection,
    // nor does choosing File > Objects... again.
    ClickListBox(*objects->ObjectList, 0);
    ClickListBox(*Form1->ListBox1, 2);
    Form1->Objects1->Click();
    Settle();
    EXPECT_EQ(objects->ObjectList->ItemIndex(), 0);
}

}  // namespace
