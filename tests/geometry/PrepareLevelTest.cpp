// Preparing a loaded level: the steps are reported in the order they are
// done, and the caller can stop it once the mesh list is split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/OpenLevel.h"
#include "level/trLevel.h"
#include "level/writer/LevelWriter.h"
#include "tests/support/SoftwareDevice.h"

namespace {

// Three squares on one page (their faces name no object texture: the
// buffers are made all the same).
LevelDescription ThreeSquares() {
    LevelDescription level;
    AppendSolidTile(level.textiles32, 4, 0xFF3060A0u);
    MeshDescription square;
    square.vertices = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
    square.quads = {{{0, 1, 2, 3}, 0}};
    level.meshes = {square, square, square};
    return level;
}

TEST(PrepareLevel, ReportsEachStepInOrderAndStopsBeforeThePagesWhenAsked) {
    TemporaryFile file(WriteLevelFile(ThreeSquares()));
    trLevel level{};
    ASSERT_EQ(LoadLevelFile(file.c_str(), &level), 1);
    SoftwareDevice soft;

    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn ? "going on" : "stopped");
        std::vector<std::string> steps;
        const auto step = [&steps](const char* name) {
            return [&steps, name](std::size_t done, std::size_t total) {
                steps.push_back(std::string(name) + " " + std::to_string(done) + "/" + std::to_string(total));
            };
        };
        const PrepareProgress progress{
            .meshList = step("list"),
            .pages = step("pages"),
            .buffers = step("buffer"),
            .beforePages = [&](const Lista_Mesh* list) {
                steps.push_back("before pages of " + std::to_string(list != nullptr ? list->GetCount() : -1));
                return goOn;
            }};
        const OpenedLevel opened = PrepareLevel(level, soft.device.get(), PageDepth::Bits32, progress);

        ASSERT_TRUE(opened.meshList);
        EXPECT_EQ(opened.meshList->GetCount(), 3);
        if (goOn) {
            EXPECT_EQ(steps, (std::vector<std::string>{"list 1/1", "before pages of 3", "pages 1/1", "buffer 1/3",
                                                       "buffer 2/3", "buffer 3/3"}));
            EXPECT_TRUE(opened.textures);
            EXPECT_NE(opened.meshList->GetBuffer(2), nullptr);
        } else {
            EXPECT_EQ(steps, (std::vector<std::string>{"list 1/1", "before pages of 3"}));
            EXPECT_FALSE(opened.textures);
            EXPECT_EQ(opened.meshList->GetBuffer(0), nullptr);
        }
    }
}

}  // namespace
