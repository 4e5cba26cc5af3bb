// The "Target:" side: choosing meshes into ListBox4, exporting them from
// File > "Export Target..." with progress, results and cancellation, while
// the window keeps drawing.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/TargetPanel.h"
#include "level/writer/LevelWriter.h"
#include "tests/app/AppTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Four corners at plus and minus half in x and y with z 0, and one quad on object texture 0; half
// 50 gives corners from (-50,-50,0) to (50,50,0).
MeshDescription Square(int16_t half) {
    MeshDescription mesh;
    mesh.vertices = {{int16_t(-half), int16_t(-half), 0}, {half, int16_t(-half), 0}, {half, half, 0},
                     {int16_t(-half), half, 0}};
    mesh.quads = {{{0, 1, 2, 3}, 0}};
    return mesh;
}

// meshes squares, except mesh 1, which has no faces.
LevelDescription SquaresLevel(int meshes) {
    LevelDescription level;
    // Each pixel of the 32-bit page is opaque, with x shifted into bits 16 and up and y in the low
    // bits.
    AppendTile(level.textiles32, 4, [](int x, int y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y); });
    AppendSolidTile(level.textiles16, 2, 0xF800);
    ObjectTextureDescription texture;
    // One object texture whose corners span 0 to 127 on page 0, which every square's quad uses.
    texture.corners = {{{0, 0, 0, 0}, {0, 127, 0, 0}, {0, 127, 0, 127}, {0, 0, 0, 127}}};
    level.objectTextures.push_back(texture);
    for (int i = 0; i < meshes; ++i) {
        // Mesh i is a square with half 50 + i, so each mesh has a different size; mesh 1 is left
        // with no vertices or faces.
        level.meshes.push_back(i == 1 ? MeshDescription{} : Square(int16_t(50 + i)));
    }
    return level;
}

// Copies the list's items in display order, so whole lists can be compared as vectors.
std::vector<std::string> Entries(const TListBox& list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list.Count(); ++i) {
        entries.push_back(list.Item(i));
    }
    return entries;
}

// Sends only the press, straight to the widget, without a release or a trip through the event
// queue.
void PressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Installs an ask handler that always answers with choice, so Export Target goes ahead without a
// dialog; the destructor puts the previous handler back, so no answer outlives its test.
class ScopedAnswer {
public:
    explicit ScopedAnswer(TargetExportChoice choice)
        : previous(TargetPanel::SetAskHandler([choice] { return std::optional<TargetExportChoice>(choice); })) {}
    ~ScopedAnswer() { TargetPanel::SetAskHandler(previous); }

private:
    TargetPanel::AskHandler previous;
};

class TargetPanelTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The process id in the name keeps test processes that run side by side apart; removing
        // the folder here and in TearDown means each test starts with no folder.
        folder = fs::temp_directory_path() / ("tr4target-" + std::to_string(::getpid()));
        fs::remove_all(folder);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        fs::remove_all(folder);
    }

    // The temporary level file and the dialog answer both live only for the Open click.
    void OpenLevel(const LevelDescription& description) {
        TemporaryFile file(WriteLevelFile(description));
        OpenDialogAnswer answer(file.path());
        Form1->Open1->Click();
    }

    TargetPanel& Panel() { return *Form1->Target(); }

    // Runs the window's event loop until the export has ended.
    void WaitForExport() {
        // Waits until the export is no longer running and its menu item is enabled again, giving
        // up after 60 seconds; the assertion below then fails if the export is still going.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((Panel().Exporting() || !Panel().ExportTarget1->isEnabled()) &&
               std::chrono::steady_clock::now() < deadline) {
            Application->HandleMessage();
        }
        ASSERT_FALSE(Panel().Exporting());
    }

    // Sorted, so the result does not depend on directory order; a missing folder gives an empty
    // list.
    std::vector<std::string> WrittenFiles() const {
        std::vector<std::string> names;
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

TEST_F(TargetPanelTest, MeshesAreAddedByDoubleClickEnterAndContextMenuAndRemovedWithDelete) {
    OpenLevel(SquaresLevel(4));
    TListBox* source = Form1->ListBox1;
    TListBox* target = Form1->ListBox4;

    source->SetItemIndex(2);
    emit source->itemDoubleClicked(source->item(2));
    source->SetItemIndex(0);
    PressKey(source, Qt::Key_Return);
    PressKey(source, Qt::Key_Return);  // already listed: not twice
    EXPECT_EQ(Entries(*target), (std::vector<std::string>{"Objeto:2", "Objeto:0"}));

    const QList<QAction*> menu = source->actions();
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(source->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(menu[0]->text().toStdString(), "Add to Target");
    EXPECT_EQ(menu[1]->text().toStdString(), "Add All");
    source->SetItemIndex(3);
    menu[0]->trigger();
    // Targets holds mesh indices in the order they were added; Add All appends only mesh 1, the
    // one not yet listed.
    EXPECT_EQ(Panel().Targets(), (std::vector<int>{2, 0, 3}));
    menu[1]->trigger();
    EXPECT_EQ(Panel().Targets(), (std::vector<int>{2, 0, 3, 1}));

    target->SetItemIndex(1);
    // Row 1 is "Objeto:0", so deleting it leaves meshes 2, 3 and 1.
    PressKey(target, Qt::Key_Delete);
    EXPECT_EQ(Entries(*target), (std::vector<std::string>{"Objeto:2", "Objeto:3", "Objeto:1"}));
    EXPECT_EQ(Panel().Targets(), (std::vector<int>{2, 3, 1}));

    // Another level empties the target side.
    OpenLevel(SquaresLevel(2));
    EXPECT_EQ(target->Count(), 0);
    EXPECT_TRUE(Panel().Targets().empty());
}

TEST_F(TargetPanelTest, ExportTargetWritesOneFilePerMeshAndListsWhatHappenedWhileFramesGoOn) {
    OpenLevel(SquaresLevel(3));
    Form1->ListBox1->actions()[1]->trigger();  // Add All
    ScopedAnswer answer({folder.string(), ExportFormat::Obj, true});
    const float spinBefore = spinAngle;
    Panel().ExportTarget1->Click();
    WaitForExport();

    // Mesh 1 has no faces, so only meshes 0 and 2 produce an obj, an mtl and an atlas png.
    EXPECT_EQ(WrittenFiles(), (std::vector<std::string>{"objeto_0000.mtl", "objeto_0000.obj",
                                                        "objeto_0000_atlas.png", "objeto_0002.mtl",
                                                        "objeto_0002.obj", "objeto_0002_atlas.png"}));
    std::vector<std::string> lines = Entries(*Form1->ListBox3);
    // Sorted before comparing, so the check holds whatever order the lines were added in.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{(folder / "objeto_0000.obj").string(),
                                               (folder / "objeto_0002.obj").string(),
                                               "not written: Objeto:1 has no faces"}));
    // The maximum counts all three targets, including the one that is skipped, and the bar ends at
    // it.
    EXPECT_EQ(Form1->ProgressBar2->maximum(), 3);
    EXPECT_EQ(Form1->ProgressBar2->value(), 3);
    // The frame loop ran while the export did.
    EXPECT_NE(spinAngle, spinBefore);
}

TEST_F(TargetPanelTest, ACancelledExportLeavesOnlyWholeFilesAndSaysSo) {
    // With 300 meshes, a cancel clicked straight after the start lands before the export can
    // finish, so fewer than the 299 meshes with faces get written.
    constexpr int kMeshes = 300;
    OpenLevel(SquaresLevel(kMeshes));
    Form1->ListBox1->actions()[1]->trigger();
    ScopedAnswer answer({folder.string(), ExportFormat::Glb, true});
    Panel().ExportTarget1->Click();
    Panel().CancelExport1->Click();
    WaitForExport();

    const std::vector<std::string> lines = Entries(*Form1->ListBox3);
    ASSERT_FALSE(lines.empty());
    // Whatever was written, the list ends with a line that starts with "cancelled: ".
    EXPECT_EQ(lines.back().rfind("cancelled: ", 0), 0u) << lines.back();
    // Every file in the folder is one the list reports as written, whole.
    const std::vector<std::string> files = WrittenFiles();
    EXPECT_LT(files.size(), std::size_t(kMeshes - 1));
    for (const std::string& name : files) {
        // Each file found must appear in the list as its full path, so no half-written file may
        // remain.
        EXPECT_NE(std::find(lines.begin(), lines.end(), (folder / name).string()), lines.end()) << name;
    }
    // Once the export is cancelled, exporting is enabled again and cancelling is disabled.
    EXPECT_TRUE(Panel().ExportTarget1->isEnabled());
    EXPECT_FALSE(Panel().CancelExport1->isEnabled());
}

}  // namespace
