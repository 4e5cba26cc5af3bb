// Opening a level without the file dialog, through the real main window: the
// level named on the command line, a file dropped on the window, and
// File > "Open Recent".
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/RecentLevels.h"
#include "app/Startup.h"
#include "level/Lista_Mesh.h"
#include "level/writer/LevelWriter.h"
#include "tests/app/AppTestSupport.h"

namespace {

const char* const kNotice32 = "Se renderiza con 32 bits";

// A level of `count` small squares, so that levels can be told apart by
// their mesh count.
LevelDescription SquaresLevel(int count) {
    LevelDescription level;
    AppendSolidTile(level.textiles32, 4, 0xFF3060A0u);
    AppendSolidTile(level.textiles16, 2, 0xF800u);
    ObjectTextureDescription whole;
    whole.corners = {{{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 255}, {0, 0, 0, 255}}};
    level.objectTextures.push_back(whole);
    for (int i = 0; i < count; ++i) {
        MeshDescription mesh;
        mesh.centre = {static_cast<int16_t>(100 * i), 0, 0};
        mesh.vertices = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
        mesh.quads = {{{0, 1, 2, 3}, 0}};
        level.meshes.push_back(mesh);
    }
    return level;
}

std::string MeshCaption(int count) {
    return "Meshes: " + std::to_string(count);
}

class OpenNamedLevelTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(folder.isValid());
    }

    // Writes bytes to a file of that name in the test's own folder.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const QString path = QDir(folder.path()).filePath(QString::fromStdString(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return QFile::encodeName(path).toStdString();
    }

    std::string WriteLevel(const std::string& name, int meshCount) {
        return WriteFile(name, WriteLevelFile(SquaresLevel(meshCount)));
    }

    void OpenWithDialog(const std::string& path) {
        OpenDialogAnswer answer(path);
        Form1->Open1->Click();
    }

    // What a file manager does: the drag enters the window over widget, and
    // is dropped there when the window accepts it (otherwise it leaves).
    // Goes through the window, so Qt finds the widget that takes the drop as
    // it does for a real drag. Returns whether the window accepted it.
    bool DragAndDrop(const std::vector<QUrl>& urls, QWidget& widget) {
        QMimeData data;
        data.setUrls(QList<QUrl>(urls.begin(), urls.end()));
        QWindow* window = Form1->windowHandle();
        EXPECT_NE(window, nullptr);
        const QPointF position = widget.mapTo(Form1, widget.rect().center());
        QDragEnterEvent enter(position.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        if (!enter.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(window, &leave);
            return false;
        }
        QDropEvent drop(position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }

    static QUrl Local(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

    // The entries of "Open Recent" as a user sees them when it opens:
    // caption, and whether it can be chosen.
    struct ShownEntry {
        std::string caption;
        bool enabled;
        bool operator==(const ShownEntry&) const = default;
    };
    std::vector<ShownEntry> OpenRecentMenu() {
        QMenu* menu = Form1->Recent1->menu();
        EXPECT_NE(menu, nullptr);
        menu->popup(QPoint(0, 0));
        Settle();
        std::vector<ShownEntry> shown;
        for (QAction* action : menu->actions()) {
            if (action->isVisible() && !action->isSeparator() && action->text() != QStringLiteral("Clear List")) {
                shown.push_back({action->text().toStdString(), action->isEnabled()});
            }
        }
        menu->hide();
        return shown;
    }

    // The caption of entry number for a file of the test's folder.
    std::string Caption(int number, const std::string& name) const {
        return "&" + std::to_string(number) + " " + name + " (" + QFile::encodeName(folder.path()).toStdString() + ")";
    }

    void ChooseRecent(int number) {
        const std::string name = "RecentLevel" + std::to_string(number);
        auto* item = Form1->findChild<TMenuItem*>(QString::fromStdString(name));
        ASSERT_NE(item, nullptr) << name;
        item->Click();
    }

    QTemporaryDir folder;
};

TEST(LevelFileArgument, IsTheFirstArgumentWhenThereIsOne) {
    struct ArgumentCase {
        std::vector<const char*> argv;
        std::optional<std::string> level;
    };
    const ArgumentCase cases[] = {
        {{"tr4viewer"}, std::nullopt},
        {{"tr4viewer", ""}, std::nullopt},
        {{"tr4viewer", "levels/karnak.tr4"}, "levels/karnak.tr4"},
        {{"tr4viewer", "/tmp/a b.tr4", "second.tr4"}, "/tmp/a b.tr4"},
        {{"tr4viewer", "--", "-odd.tr4"}, "-odd.tr4"},
    };
    for (const ArgumentCase& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        const ViewerArguments arguments = ParseViewerArguments(static_cast<int>(c.argv.size()), c.argv.data(), out, err);
        EXPECT_EQ(arguments.levelFile, c.level);
        EXPECT_FALSE(arguments.exitStatus);
        EXPECT_EQ(out.str() + err.str(), "");
    }
}

// The process entry asks for the level once the form is made; the loop
// opens it as the dialog would have, notice included.
TEST_F(OpenNamedLevelTest, LevelNamedAtStartOpensOnceTheLoopRunsAsIfChosenInTheDialog) {
    const std::string path = WriteLevel("three.tr4", 3);
    Form1->RequestOpen(path);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(Form1->ListBox1->Count(), 0);

    Settle();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kNotice32});
    EXPECT_EQ(Form1->GroupBox1->Caption(), MeshCaption(3));
    EXPECT_EQ(Form1->ListBox1->Count(), 3);
    EXPECT_EQ(Form1->ListBox1->Item(2), "Objeto:2");
    EXPECT_EQ(Form1->ListBox1->ItemIndex(), -1);
    ASSERT_TRUE(meshList);
    EXPECT_NE(meshList->GetBuffer(2), nullptr);
}

// As a dialog answer naming a file that cannot be read: no list, no notice.
TEST_F(OpenNamedLevelTest, MissingLevelNamedAtStartShowsAnEmptySource) {
    Form1->RequestOpen(QFile::encodeName(folder.path()).toStdString() + "/missing.tr4");
    Settle();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(Form1->GroupBox1->Caption(), MeshCaption(0));
    EXPECT_FALSE(meshList);
}

TEST_F(OpenNamedLevelTest, DroppingALevelFileOpensItOnceTheDropIsOver) {
    const std::string level = WriteLevel("two.tr4", 2);
    const std::string upperCase = WriteLevel("FOUR.TR4", 4);
    const std::string notes = WriteFile("notes.txt", {'h', 'i'});
    struct DropCase {
        const char* name;
        std::vector<QUrl> urls;
        QWidget* over;
        bool accepted;
        int meshesShown;
    };
    const DropCase cases[] = {
        {"level over the panel", {Local(level)}, Form1->Panel1, true, 2},
        {"level over the mesh list", {Local(upperCase)}, Form1->ListBox1, true, 4},
        {"text file", {Local(notes)}, Form1->Panel1, false, 4},
        {"text file then level", {Local(notes), Local(level)}, Form1->ListBox2, true, 2},
        {"level on the web", {QUrl(QStringLiteral("https://example.org/two.tr4"))}, Form1->Panel1, false, 2},
    };
    for (const DropCase& drop : cases) {
        SCOPED_TRACE(drop.name);
        MessageBoxLog notices;
        EXPECT_EQ(DragAndDrop(drop.urls, *drop.over), drop.accepted);
        // The notice (a modal box) waits until the drop has been handled.
        EXPECT_TRUE(notices.Texts().empty());
        Settle();
        EXPECT_EQ(notices.Texts().size(), drop.accepted ? 1u : 0u);
        EXPECT_EQ(Form1->GroupBox1->Caption(), MeshCaption(drop.meshesShown));
    }
}

TEST_F(OpenNamedLevelTest, OpenRecentListsOpenedLevelsNewestFirstAndReopensThem) {
    EXPECT_EQ(OpenRecentMenu(), std::vector<ShownEntry>{});
    const std::string one = WriteLevel("one.tr4", 1);
    const std::string two = WriteLevel("r&d.tr4", 2);
    OpenWithDialog(one);
    DragAndDrop({Local(two)}, *Form1->Panel1);
    Settle();
    EXPECT_EQ(OpenRecentMenu(), (std::vector<ShownEntry>{{Caption(1, "r&&d.tr4"), true}, {Caption(2, "one.tr4"), true}}));

    MessageBoxLog notices;
    ChooseRecent(2);
    EXPECT_EQ(notices.Texts(), std::vector<std::string>{kNotice32});
    EXPECT_EQ(Form1->GroupBox1->Caption(), MeshCaption(1));
    // Reopening it brought it to the front.
    EXPECT_EQ(RecentLevels().Entries(), (std::vector<std::string>{one, two}));
}

TEST_F(OpenNamedLevelTest, FilesThatAreNotLevelsAreNotRemembered) {
    const std::string level = WriteLevel("level.tr4", 1);
    const std::string text = WriteFile("text.tr4", {'n', 'o', 't', ' ', 'a', ' ', 'l', 'e', 'v', 'e', 'l'});
    OpenWithDialog(level);
    OpenWithDialog(text);
    OpenWithDialog(QFile::encodeName(folder.path()).toStdString() + "/missing.tr4");
    EXPECT_EQ(RecentLevels().Entries(), std::vector<std::string>{level});
}

TEST_F(OpenNamedLevelTest, LevelWhoseFileIsGoneIsShownDisabledAndNotOpened) {
    const std::string kept = WriteLevel("kept.tr4", 1);
    const std::string gone = WriteLevel("gone.tr4", 2);
    OpenWithDialog(gone);
    OpenWithDialog(kept);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(gone)));

    EXPECT_EQ(OpenRecentMenu(),
              (std::vector<ShownEntry>{{Caption(1, "kept.tr4"), true}, {Caption(2, "gone.tr4") + " (not found)", false}}));
    MessageBoxLog notices;
    ChooseRecent(2);
    EXPECT_TRUE(notices.Texts().empty());
    EXPECT_EQ(Form1->GroupBox1->Caption(), MeshCaption(1));
}

TEST_F(OpenNamedLevelTest, RecentLevelsAreRememberedForTheNextRunUntilCleared) {
    const std::string level = WriteLevel("level.tr4", 1);
    OpenWithDialog(level);
    // A new run of the viewer: a new main window.
    Form1->Close();
    Application->DestroyForms();
    Application->CreateForm(Form1);
    Form1->Show();
    Settle();
    EXPECT_EQ(OpenRecentMenu(), (std::vector<ShownEntry>{{Caption(1, "level.tr4"), true}}));

    auto* clear = Form1->findChild<TMenuItem*>(QStringLiteral("RecentClear"));
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isEnabled());
    clear->Click();
    EXPECT_EQ(OpenRecentMenu(), std::vector<ShownEntry>{});
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_TRUE(RecentLevels().Entries().empty());
}

TEST(RecentLevels, KeepsTheNewestEightAbsolutePathsOnceEach) {
    ResetSettings();
    RecentLevels recent;
    for (int i = 1; i <= 10; ++i) {
        recent.Add("/levels/" + std::to_string(i) + ".tr4");
    }
    recent.Add("/levels/5.tr4");
    recent.Add("relative.tr4");
    const std::string relative = QFile::encodeName(QDir::current().absoluteFilePath("relative.tr4")).toStdString();
    EXPECT_EQ(recent.Entries(), (std::vector<std::string>{relative, "/levels/5.tr4", "/levels/10.tr4", "/levels/9.tr4",
                                                          "/levels/8.tr4", "/levels/7.tr4", "/levels/6.tr4",
                                                          "/levels/4.tr4"}));
    ResetSettings();
}

// After Exit there is nothing to open into: named files are left alone.
TEST_F(OpenNamedLevelTest, AfterExitNamedLevelsOpenNothing) {
    const std::string level = WriteLevel("level.tr4", 2);
    OpenWithDialog(level);
    Form1->Exit1->Click();
    MessageBoxLog notices;
    Form1->RequestOpen(level);
    DragAndDrop({Local(level)}, *Form1->Panel1);
    ChooseRecent(1);
    Settle();
    EXPECT_TRUE(notices.Texts().empty());
    EXPECT_FALSE(meshList);
}

}  // namespace
