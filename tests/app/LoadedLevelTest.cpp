// The loaded level shared by the windows: what its listeners find when told
// of a change, and that a dropped level's device objects outlive the telling
// (a panel stops its export thread then, which still reads the meshes).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/LoadedLevel.h"
#include "geometry/trTextura.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "level/writer/ObjectRecords.h"
#include "model/ObjectModels.h"
#include "platform/d3d8/SoftwareAdapter.h"
#include "tests/support/SoftwareDevice.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

// Three squares; moveable 5 is made of the last two.
LevelDescription SquaresWithAMoveable() {
    LevelDescription level = OnePageLevel();
    level.meshes = {FacingSquare(10), FacingSquare(20), FacingSquare(30)};
    level.moveables = EncodeMoveables({{.objectID = 5, .numMeshes = 2, .startingMesh = 1}});
    return level;
}

TEST(LoadedLevel, ListenersFindTheNewLevelShownOrNoneWhileTheDroppedOneStillLives) {
    TemporaryFile file(WriteLevelFile(SquaresWithAMoveable()));
    trLevel level{};
    std::unique_ptr<trTextura> textures;
    std::unique_ptr<Lista_Mesh> meshList;
    ASSERT_EQ(LoadLevelFile(file.c_str(), &level), 1);
    SoftwareDevice soft;
    const int liveWithout = softd3d::LiveObjectCount();

    LoadedLevel loaded(level, textures, meshList);
    EXPECT_FALSE(loaded.Shown());
    EXPECT_EQ(loaded.MeshCount(), 0);
    EXPECT_EQ(loaded.Facts(0), nullptr);
    EXPECT_EQ(loaded.Objects(), nullptr);

    struct Told {
        bool shown;
        int32_t meshes;
        bool factsOfLast;
        std::size_t moveables;
        int live;  // Direct3D objects alive at the time
    };
    std::vector<Told> told;
    QObject::connect(&loaded, &LoadedLevel::LevelChanged, [&] {
        told.push_back({loaded.Shown(), loaded.MeshCount(), loaded.Facts(2) != nullptr,
                        loaded.Objects() != nullptr ? loaded.Objects()->Moveables().size() : 0,
                        softd3d::LiveObjectCount()});
    });

    loaded.Show(PrepareLevel(level, soft.device.get(), PageDepth::Bits32));
    const int liveShown = softd3d::LiveObjectCount();
    ASSERT_GT(liveShown, liveWithout) << "no pages or vertex buffers were made";
    EXPECT_EQ(meshList.get(), loaded.MeshList()) << "the storage given is the storage used";
    EXPECT_EQ(textures.get(), loaded.Textures());
    ASSERT_NE(loaded.Facts(1), nullptr);
    EXPECT_EQ(loaded.Facts(1)->numVertices, 4);
    EXPECT_EQ(loaded.Facts(3), nullptr);

    loaded.Drop();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].shown);
    EXPECT_EQ(told[0].meshes, 3);
    EXPECT_TRUE(told[0].factsOfLast);
    EXPECT_EQ(told[0].moveables, 1u);
    EXPECT_EQ(told[0].live, liveShown);

    EXPECT_FALSE(told[1].shown);
    EXPECT_EQ(told[1].meshes, 0);
    EXPECT_FALSE(told[1].factsOfLast);
    EXPECT_EQ(told[1].moveables, 0u);
    EXPECT_EQ(told[1].live, liveShown) << "the dropped level went before its listeners were told";
    EXPECT_EQ(softd3d::LiveObjectCount(), liveWithout);
    EXPECT_FALSE(meshList);
    EXPECT_FALSE(textures);
    // The record stays, to be shown again.
    EXPECT_EQ(level.meshData.byteCount(), EncodeMeshData(SquaresWithAMoveable()).size());
}

}  // namespace
