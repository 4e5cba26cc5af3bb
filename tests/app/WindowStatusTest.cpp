// ListBox2, ProgressBar1 and the window after Exit, through the real
// window: the facts of the selected mesh with the objects that use it,
// status lines, the progress of Open Source, and a stopped viewer.
#include <QObject>

#include <string>
#include <vector>

#include "app/Main.h"
#include "level/writer/LevelWriter.h"
#include "level/writer/ObjectRecords.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Four meshes of different shapes on two pages. Moveable 443 uses meshes 0
// and 1, moveable 7 mesh 1, static 12 mesh 2; mesh 3 has no user.
LevelDescription LevelWithObjects() {
    LevelDescription level;
    AppendSolidTile(level.textiles32, 4, 0xFF3060A0u);
    AppendSolidTile(level.textiles32, 4, 0xFF40A020u);
    AppendSolidTile(level.textiles16, 2, 0xF800u);
    AppendSolidTile(level.textiles16, 2, 0x07E0u);
    // One object texture per page, so texture index equals page: quads and triangles naming
    // texture 1 count as page 1.
    for (uint16_t tile : {0, 1}) {
        ObjectTextureDescription texture;
        texture.tile = tile;
        texture.corners = {{{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 255}, {0, 0, 0, 255}}};
        level.objectTextures.push_back(texture);
    }
    const std::vector<ShortVector> square = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};
    MeshDescription quadOnPage0;
    quadOnPage0.centre = {1, -2, 3};
    quadOnPage0.radius = 141;
    quadOnPage0.vertices = square;
    quadOnPage0.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    quadOnPage0.quads = {{{0, 1, 2, 3}, 0}};
    // No normals but three light values, listed as light values instead; its quad uses texture 0
    // and its triangles texture 1, giving pages 0 and 1.
    MeshDescription bothPages = quadOnPage0;
    bothPages.normals.clear();
    bothPages.lights = {5, 6, 7};
    bothPages.triangles = {{{0, 1, 2}, 1}, {{0, 2, 3}, 1}};
    MeshDescription trianglesOnPage1 = quadOnPage0;
    trianglesOnPage1.quads.clear();
    trianglesOnPage1.triangles = {{{0, 1, 2}, 1}};
    // The extra vertex (five, not four) tells this mesh apart from the first.
    MeshDescription unused = quadOnPage0;
    unused.vertices.push_back({0, 0, 50});
    level.meshes = {quadOnPage0, bothPages, trianglesOnPage1, unused};
    // A mesh's part number is its offset from startingMesh: mesh 1 is part 1 of moveable 443 (1 -
    // 0) and part 0 of moveable 7 (1 - 1).
    level.moveables = EncodeMoveables({{.objectID = 443, .numMeshes = 2, .startingMesh = 0},
                                       {.objectID = 7, .numMeshes = 1, .startingMesh = 1}});
    level.staticMeshes = EncodeStaticMeshes({{.id = 12, .mesh = 2}});
    return level;
}

// Copies the list's entries in order so whole lists can be compared.
std::vector<std::string> Lines(const TListBox& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) {
        lines.push_back(list.Item(i));
    }
    return lines;
}

class WindowStatusTest : public MainWindowTest {
protected:
    // The dialog answer is held only while Open1's click runs.
    void Open(const std::string& path) {
        OpenDialogAnswer answer(path);
        Form1->Open1->Click();
    }
};

TEST_F(WindowStatusTest, TheSelectedMeshsFactsNameItsCountsPagesAndUsers) {
    TemporaryFile file(WriteLevelFile(LevelWithObjects()));
    Open(file.path());
    EXPECT_TRUE(Lines(*Form1->ListBox2).empty()) << "no mesh selected yet";

    const std::vector<std::vector<std::string>> expected = {
        {"vertices: 4", "normals: 4", "textured quads: 1", "textured triangles: 0", "pages: 0",
         "centre: (1, -2, 3) radius 141", "used by moveable 443 part 0"},
        {"vertices: 4", "light values: 3", "textured quads: 1", "textured triangles: 2", "pages: 0, 1",
         "centre: (1, -2, 3) radius 141", "used by moveable 443 part 1", "used by moveable 7 part 0"},
        {"vertices: 4", "normals: 4", "textured quads: 0", "textured triangles: 1", "pages: 1",
         "centre: (1, -2, 3) radius 141", "used by static 12"},
        {"vertices: 5", "normals: 4", "textured quads: 1", "textured triangles: 0", "pages: 0",
         "centre: (1, -2, 3) radius 141", "used by nothing"},
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        // Rows of ListBox1 follow level.meshes, so row n selects mesh n and fills ListBox2 with
        // its facts.
        ClickListBox(*Form1->ListBox1, row);
        EXPECT_EQ(Lines(*Form1->ListBox2), expected[static_cast<std::size_t>(row)]);
    }

    // Opening another file forgets the facts of the last one.
    TemporaryFile other(WriteLevelFile(LevelWithObjects()));
    Open(other.path());
    EXPECT_TRUE(Lines(*Form1->ListBox2).empty());
}

// Files that are no level, or a damaged one, are named in one line of
// ListBox2; the depth notice stays the only box.
TEST_F(WindowStatusTest, AFileThatIsNoLevelOrDamagedIsNamedInOneLineWithoutABox) {
    LevelDescription cut = LevelWithObjects();
    cut.levelDataCut = 40;
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n', 'w', 'o', 'r', 'l', 'd', '\n'};
    struct StatusCase {
        const char* name;
        std::vector<uint8_t> image;  // empty: no file at the path
        std::string linePrefix;
    };
    const StatusCase cases[] = {
        {"no such file", {}, "not a Tomb Raider 4 level"},
        {"a text file", text, "not a Tomb Raider 4 level"},
        {"level data cut short", WriteLevelFile(cut), "damaged: level data ends in "},
        {"a whole level", WriteLevelFile(LevelWithObjects()), ""},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxLog shown;
        // An empty image stands for a path where no file exists.
        if (c.image.empty()) {
            Open("/nonexistent/dir/level.tr4");
        } else {
            TemporaryFile file(c.image);
            Open(file.path());
        }
        const std::vector<std::string> lines = Lines(*Form1->ListBox2);
        if (c.linePrefix.empty()) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            // rfind at position 0 is a starts-with test; the damaged line goes on past the prefix.
            EXPECT_EQ(lines[0].rfind(c.linePrefix, 0), 0u) << lines[0];
        }
        // Any box shown must be the depth notice.
        for (const std::string& box : shown.Texts()) {
            EXPECT_EQ(box, "Se renderiza con 32 bits") << "only the depth notice is a box";
        }
    }
}

// The bar starts at 0, only rises, passes through each step and ends at 100.
TEST_F(WindowStatusTest, ProgressBar1RisesFromZeroToAHundredDuringOpenSource) {
    // Two hundred copies cycling through the four meshes make 204 meshes.
    LevelDescription many = LevelWithObjects();
    for (int i = 0; i < 200; ++i) {
        many.meshes.push_back(many.meshes[static_cast<std::size_t>(i % 4)]);
    }
    TemporaryFile file(WriteLevelFile(many));
    std::vector<int> values;
    // Records every value the bar takes while the file opens.
    QObject::connect(Form1->ProgressBar1, &QProgressBar::valueChanged, [&](int value) { values.push_back(value); });
    Open(file.path());

    ASSERT_FALSE(values.empty());
    EXPECT_EQ(Form1->ProgressBar1->value(), 100);
    EXPECT_EQ(values.back(), 100);
    // Each recorded value is above the one before: the bar never falls or stands still between
    // changes.
    for (std::size_t i = 1; i < values.size(); ++i) {
        EXPECT_GT(values[i], values[i - 1]);
    }
    // Many steps, not a jump: the buffers of 204 meshes move it one by one.
    EXPECT_GT(values.size(), 40u);

    // A second open starts again from 0.
    values.clear();
    Open(file.path());
    ASSERT_FALSE(values.empty());
    // The bar went back to 0 after the first open's 100.
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 100);
}

// After Exit the panel is filled with one colour, ListBox2 holds only kViewerStopped, the listed
// menu items and ListBox1 are disabled, and ListBox1 keeps its four entries.
TEST_F(WindowStatusTest, AfterExitThePanelIsClearListBox2SaysSoAndIdleCommandsAreDisabled) {
    TemporaryFile file(WriteLevelFile(LevelWithObjects()));
    Open(file.path());
    ClickListBox(*Form1->ListBox1, 1);
    // Handles one queued message so the selected mesh is drawn before the pixel is read.
    Application->HandleMessage();
    // The pixel must differ from the fill colour first, so finding it everywhere after Exit shows
    // a change.
    ASSERT_NE(Form1->Panel1->LastFrame().pixel(168, 188), 0xFFFF00FFu) << "the mesh is not shown before Exit";

    Form1->Exit1->Click();
    // Lets the events Exit queued be handled before the frame is read.
    Settle();
    const QImage shown = Form1->Panel1->LastFrame();
    ASSERT_EQ(shown.size(), QSize(337, 377));
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            ASSERT_EQ(shown.pixel(x, y), 0xFFFF00FFu) << x << ", " << y;
        }
    }
    EXPECT_EQ(Lines(*Form1->ListBox2), std::vector<std::string>{kViewerStopped});
    for (TMenuItem* item : {Form1->Open1, Form1->Recent1, Form1->Exit1, Form1->FrameMesh1, Form1->FrameEachMesh1,
                            Form1->ResetView1, Form1->PauseSpin1, Form1->TransparentCutouts1}) {
        EXPECT_FALSE(item->Enabled()) << item->Caption();
    }
    EXPECT_FALSE(Form1->ListBox1->isEnabled());
    EXPECT_EQ(Form1->ListBox1->Count(), 4) << "the entries stay listed";
    // One box over the whole test, shown before Exit.
    EXPECT_EQ(boxes.Calls().size(), 1u) << "only the depth notice";
}

}  // namespace
