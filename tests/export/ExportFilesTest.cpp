// Files out of a writer-made level: the glTF validator passes them, names
// say what uses each mesh, OBJ reads back through a library parser, a
// cancelled batch leaves only whole files, and a damaged level ends cleanly.
#include <gtest/gtest.h>
#include <tiny_gltf.h>
#include <tiny_obj_loader.h>

#include <atomic>
#include <fstream>
#include <set>
#include <tuple>

#include "export/LevelExport.h"
#include "level/writer/ObjectRecords.h"
#include "tests/export/ExportTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Returns a texel as alpha<<24 | red<<16 | green<<8 | blue. Red is x XOR page*50, so the two pages
// differ, and green is y. Alpha is 0 where (x/16 + y/16) % 5 == 0: texel (0, 0) is transparent and
// (16, 0) is opaque.
uint32_t Pattern(int page, int x, int y) {
    const uint32_t alpha = (x / 16 + y / 16) % 5 == 0 ? 0 : 0xFF;  // holes for alpha testing
    return alpha << 24 | uint32_t(x ^ (page * 50)) << 16 | uint32_t(y) << 8 | uint32_t((x + y) & 0xFF);
}

// Returns six vertices at y 0 and -size, with the centre at -size/2. With normals, each ±1
// direction is scaled to ±9000. Without them, every vertex gets a light value of 4000.
MeshDescription Prism(int16_t size, bool normals) {
    MeshDescription mesh;
    mesh.centre = {0, int16_t(-size / 2), 0};
    mesh.radius = uint32_t(size);
    mesh.vertices = {{0, 0, 0}, {size, 0, 0}, {size, 0, size}, {0, 0, size}, {0, int16_t(-size), 0},
                     {size, int16_t(-size), 0}};
    if (normals) {
        mesh.normals = {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, -1}, {1, -1, -1}};
        for (ShortVector& n : mesh.normals) {
            n = {int16_t(n.x * 9000), int16_t(n.y * 9000), int16_t(n.z * 9000)};
        }
    } else {
        mesh.lights = std::vector<int16_t>(mesh.vertices.size(), 4000);
    }
    // Quads use object textures 0 and 1, and triangles use 2 and 3, so the alpha-tested texture 3
    // sits on a triangle.
    mesh.quads = {{{0, 1, 2, 3}, 0}, {{0, 4, 5, 1}, 1}};
    mesh.triangles = {{{1, 5, 2}, 2}, {{0, 3, 4}, 3}};
    return mesh;
}

// Four meshes: two parts of moveable 443, static 12, and one without faces.
LevelDescription SampleLevel(int extraMeshes = 0) {
    // Builds two 32-bit pages drawn by Pattern, each with a solid 16-bit tile. Object texture i
    // covers x = i*60 to i*60+47 and y = 10 to 70 on page i % 2, so textures 0 and 2 are on page 0
    // and textures 1 and 3 are on page 1.
    LevelDescription level;
    for (int page = 0; page < 2; ++page) {
        AppendTile(level.textiles32, 4, [page](int x, int y) { return Pattern(page, x, y); });
        AppendSolidTile(level.textiles16, 2, 0x1234);
    }
    for (int i = 0; i < 4; ++i) {
        ObjectTextureDescription texture;
        texture.attribute = i == 3 ? 1 : 0;  // the last one is alpha-tested
        texture.tile = uint16_t(i % 2);
        const auto left = uint8_t(i * 60);
        texture.corners = {{{0, left, 0, 10}, {0, uint8_t(left + 47), 0, 10}, {0, uint8_t(left + 47), 0, 70},
                            {0, left, 0, 70}}};
        level.objectTextures.push_back(texture);
    }
    // Mesh 3 has no faces. Extra prisms start at index 4, alternating normals and lights.
    level.meshes = {Prism(256, true), Prism(512, false), Prism(100, true), MeshDescription{}};
    for (int i = 0; i < extraMeshes; ++i) {
        level.meshes.push_back(Prism(int16_t(64 + i), i % 2 == 0));
    }
    // The expected names further down read these as meshes 0 and 1 being parts of moveable 443 and
    // mesh 2 being static 12.
    level.moveables = EncodeMoveables({{443, 2, 0}});
    level.staticMeshes = EncodeStaticMeshes({{12, 2}});
    return level;
}

// A GLB starts with a 12-byte header and an 8-byte chunk header; bytes 12 to 15 hold the length of
// the JSON chunk, which starts at byte 20.
nlohmann::json GlbJson(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_GT(bytes.size(), 20u);
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 12, 4);
    return nlohmann::json::parse(bytes.substr(20, length));
}

struct FormatCase {
    const char* name;
    ExportFormat format;
    bool atlas;
};

TEST(ExportFilesTest, TheGltfValidatorReportsNoErrorAndNoWarning) {
    LoadedLevel loaded(SampleLevel());
    const FormatCase cases[] = {{"glb", ExportFormat::Glb, false}, {"glb atlas", ExportFormat::Glb, true},
                                {"gltf", ExportFormat::Gltf, false}, {"gltf atlas", ExportFormat::Gltf, true}};
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExportFolder folder;
        ExportOptions options;
        options.format = c.format;
        options.atlas = c.atlas;
        // Mesh 3 has no faces, so it is reported as Skipped while meshes 0 to 2 are written.
        const auto results = ExportMeshes(loaded.source, {0, 1, 2, 3}, folder.path(), options, {});
        ASSERT_EQ(results.size(), 4u);
        EXPECT_EQ(results[3].status, MeshExportStatus::Skipped);
        EXPECT_EQ(results[3].message, "Objeto:3 has no faces");
        for (int mesh = 0; mesh < 3; ++mesh) {
            ASSERT_EQ(results[mesh].status, MeshExportStatus::Written) << results[mesh].message;
            // files.back() is the main file, checked by its stem and the format's extension before
            // it is validated.
            const fs::path& main = results[mesh].files.back();
            EXPECT_EQ(main.filename().string(), ExportFileStem(mesh) + ExportExtension(c.format));
            const nlohmann::json report = ValidateGltf(main);
            // The default of -1 makes a report with no count fail rather than pass.
            EXPECT_EQ(report.value("numErrors", -1), 0) << report.dump(1);
            EXPECT_EQ(report.value("numWarnings", -1), 0) << report.dump(1);
        }
        // Nothing but the exported files is left in the folder.
        std::set<std::string> written;
        for (const auto& result : results) {
            for (const fs::path& file : result.files) {
                written.insert(file.filename().string());
            }
        }
        // Comparing sets makes any leftover temporary or extra file fail the test.
        const std::vector<std::string> entries = folder.Entries();
        EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), written);
    }
}

TEST(ExportFilesTest, PicturesSharedByMeshesDecodeToTheTexelsOfEachMesh) {
    // Meshes 0 and 1 use the same pages and rectangles, so a batch encodes
    // each page, and their atlas, once and writes the same bytes for both;
    // mesh 2 uses other rectangles of page 0 only.
    LevelDescription description = SampleLevel();
    // Texture 0 covers x 0 to 47 and texture 2 covers x 120 to 167, both on page 0, so mesh 2
    // needs one page picture, while meshes 0 and 1 need two.
    for (auto& quad : description.meshes[2].quads) {
        quad.texture = 0;
    }
    for (auto& triangle : description.meshes[2].triangles) {
        triangle.texture = 2;
    }
    LoadedLevel loaded(description);
    for (bool atlas : {false, true}) {
        SCOPED_TRACE(atlas ? "atlas" : "pages");
        ExportFolder folder;
        ExportOptions options;
        options.format = ExportFormat::Gltf;
        options.atlas = atlas;
        const auto results = ExportMeshes(loaded.source, {0, 1, 2}, folder.path(), options, {});
        ASSERT_EQ(results.size(), 3u);
        for (int mesh = 0; mesh < 3; ++mesh) {
            ASSERT_EQ(results[mesh].status, MeshExportStatus::Written) << results[mesh].message;
            // The mesh prepared on its own gives the expected pictures; a batch that shared a
            // wrongly encoded picture between meshes would not decode to the same texels.
            const ExportMesh alone = PrepareExportMesh(*loaded.level, loaded.Mesh(mesh), "m", options);
            ASSERT_EQ(alone.images.size(), atlas || mesh == 2 ? 1u : 2u);
            for (const ExportImage& image : alone.images) {
                // The picture file is named stem_name.png, with the spaces in the image name
                // dropped.
                std::string suffix = image.name;
                suffix.erase(std::remove(suffix.begin(), suffix.end(), ' '), suffix.end());
                const RgbaImage decoded = DecodePng(folder.path() / (ExportFileStem(mesh) + "_" + suffix + ".png"));
                EXPECT_EQ(decoded.width, image.picture->width) << image.name;
                EXPECT_EQ(decoded.height, image.picture->height) << image.name;
                EXPECT_TRUE(decoded.pixels == image.picture->pixels) << "mesh " << mesh << ", " << image.name;
            }
        }
    }
}

TEST(ExportFilesTest, NodeAndMeshAreNamedAfterTheMeshAndWhatUsesIt) {
    LoadedLevel loaded(SampleLevel());
    ExportFolder folder;
    // Default options are used here, and the file is read as GLB.
    const auto results = ExportMeshes(loaded.source, {0, 1, 2}, folder.path(), {}, {});
    const char* expected[] = {"Objeto:0 moveable 443 part 0", "Objeto:1 moveable 443 part 1", "Objeto:2 static 12"};
    for (int mesh = 0; mesh < 3; ++mesh) {
        ASSERT_EQ(results[mesh].status, MeshExportStatus::Written) << results[mesh].message;
        const nlohmann::json gltf = GlbJson(results[mesh].files.back());
        EXPECT_EQ(gltf["nodes"][0]["name"], expected[mesh]);
        EXPECT_EQ(gltf["meshes"][0]["name"], expected[mesh]);
        // The alpha-tested object texture (3, on a triangle) gets MASK.
        std::set<std::string> modes;
        for (const auto& material : gltf["materials"]) {
            // A material without alphaMode counts as OPAQUE, the glTF default; each of the three
            // meshes uses texture 3 and so also needs a MASK material.
            modes.insert(material.value("alphaMode", "OPAQUE"));
        }
        EXPECT_EQ(modes, (std::set<std::string>{"OPAQUE", "MASK"}));
    }
}

TEST(ExportFilesTest, ObjReadsBackThroughALibraryParser) {
    const LevelDescription description = SampleLevel();
    LoadedLevel loaded(description);
    ExportFolder folder;
    ExportOptions options;
    options.format = ExportFormat::Obj;
    const MeshExportResult result = ExportMeshToFile(loaded.source, 0, folder.path() / "prism.obj", options);
    ASSERT_EQ(result.status, MeshExportStatus::Written) << result.message;

    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile((folder.path() / "prism.obj").string())) << reader.Error();
    EXPECT_EQ(reader.Warning(), "");
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    const ExportMesh prepared = PrepareExportMesh(*loaded.level, loaded.Mesh(0), "m", options);
    // Every array the parser reads back must match the prepared mesh in length: three floats per
    // position and normal, two per coordinate.
    ASSERT_EQ(attrib.vertices.size(), prepared.positions.size() * 3);
    EXPECT_EQ(attrib.texcoords.size(), prepared.texCoords.size() * 2);
    EXPECT_EQ(attrib.normals.size(), prepared.normals.size() * 3);
    std::size_t faces = 0;
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        faces += shape.mesh.num_face_vertices.size();
    }
    EXPECT_EQ(faces, 2u * 2 + 2);  // two quads as two triangles each, two triangles

    // Coordinates: the level's vertices as (x, -y, -z) / 512.
    std::set<std::tuple<float, float, float>> expected, got;
    // Sets ignore order and duplicates, so this checks where the vertices are, not how they are
    // indexed.
    for (const ShortVector& v : description.meshes[0].vertices) {
        expected.insert({v.x / 512.0f, -v.y / 512.0f, -v.z / 512.0f});
    }
    for (std::size_t i = 0; i < attrib.vertices.size(); i += 3) {
        got.insert({attrib.vertices[i], attrib.vertices[i + 1], attrib.vertices[i + 2]});
    }
    EXPECT_EQ(got, expected);
    // v is flipped: OBJ counts it from the bottom of the picture.
    for (std::size_t i = 0; i < prepared.texCoords.size(); ++i) {
        EXPECT_FLOAT_EQ(attrib.texcoords[2 * i + 1], 1.0f - prepared.texCoords[i][1]);
    }
    // Each material names a picture that was written beside the OBJ.
    ASSERT_FALSE(reader.GetMaterials().empty());
    for (const tinyobj::material_t& material : reader.GetMaterials()) {
        EXPECT_TRUE(fs::exists(folder.path() / material.diffuse_texname)) << material.diffuse_texname;
    }
}

TEST(ExportFilesTest, ACancelledBatchLeavesOnlyWholeFiles) {
    // Four sample meshes plus 20 extra prisms.
    constexpr int kMeshes = 24;
    LoadedLevel loaded(SampleLevel(kMeshes - 4));
    std::vector<int> all;
    for (int i = 0; i < kMeshes; ++i) {
        all.push_back(i);
    }
    ExportFolder folder;
    std::atomic<bool> cancel{false};
    BatchControl control;
    control.cancel = &cancel;
    control.threads = 2;
    // With 24 meshes, cancel is set once 12 are done; the two threads may finish a few more, so
    // between 12 and 23 results come back.
    control.onMesh = [&cancel](const MeshExportResult&, std::size_t done, std::size_t total) {
        if (done * 2 >= total) {
            cancel = true;
        }
    };
    ExportOptions options;
    options.atlas = true;
    const auto results = ExportMeshes(loaded.source, all, folder.path(), options, control);
    EXPECT_GE(results.size(), std::size_t(kMeshes / 2));
    EXPECT_LT(results.size(), std::size_t(kMeshes));

    std::set<std::string> expected;
    for (const MeshExportResult& result : results) {
        if (result.status == MeshExportStatus::Written) {
            // Only the main file of each written mesh is expected; mesh 3 (skipped) and meshes
            // dropped by the cancel must leave nothing behind.
            expected.insert(result.files.back().filename().string());
        }
    }
    const std::vector<std::string> entries = folder.Entries();
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), expected);
    // Each remaining file must load as a complete GLB, so a file cut off by the cancel fails here.
    for (const std::string& name : entries) {
        tinygltf::Model model;
        tinygltf::TinyGLTF loader;
        std::string error, warning;
        EXPECT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, (folder.path() / name).string()))
            << name << ": " << error;
    }
}

TEST(ExportFilesTest, ADamagedLevelExportsWhatItCanAndEndsCleanly) {
    LevelDescription description = SampleLevel();
    MeshDescription broken = Prism(128, true);
    // The broken mesh adds three faults at once: a vertex index past its six vertices, object
    // texture 77 where only five exist, and five normals for six vertices.
    broken.quads.push_back({{0, 1, 2, 60}, 0});   // vertex out of range
    broken.triangles.push_back({{0, 1, 2}, 77});  // no such object texture
    broken.normals.pop_back();                     // fewer normals than vertices
    description.meshes.push_back(broken);
    ObjectTextureDescription farPage;
    farPage.tile = 0x7FFF;
    description.objectTextures.push_back(farPage);
    description.meshes[2].triangles.push_back({{0, 1, 2}, 4});  // a page the level lacks
    // The declared size is three pages of 256*256*4 bytes, 786432, while the level holds two.
    description.chunks[int(Chunk::Textiles32)].declaredSize = 3 * 256 * 256 * 4;  // more than it holds
    const std::vector<uint8_t> image = WriteLevelFile(description);

    // The whole file, the file 40 bytes short, and the first three quarters of the file.
    for (std::size_t cut : {image.size(), image.size() - 40, image.size() * 3 / 4}) {
        SCOPED_TRACE(cut);
        TemporaryFile file(CutLevelFile(image, cut));
        auto level = std::make_unique<trLevel>();
        LoadLevelFile(file.c_str(), level.get());
        std::unique_ptr<Lista_Mesh> meshes = ParseSuppliedMeshes(*level);
        // A cut that leaves no meshes to parse has nothing to export.
        if (!meshes) {
            continue;
        }
        const ExportSource source = DescribeExportSource(*level, *meshes);
        std::vector<int> all;
        for (int i = 0; i < meshes->GetCount(); ++i) {
            all.push_back(i);
        }
        for (ExportFormat format : {ExportFormat::Glb, ExportFormat::Obj}) {
            for (bool atlas : {false, true}) {
                ExportFolder folder;
                ExportOptions options;
                options.format = format;
                options.atlas = atlas;
                const auto results = ExportMeshes(source, all, folder.path(), options, {});
                // Every requested mesh gets a result whatever its status, and every file a result
                // lists must exist as a regular file.
                ASSERT_EQ(results.size(), all.size());
                for (const MeshExportResult& result : results) {
                    for (const fs::path& written : result.files) {
                        EXPECT_TRUE(fs::is_regular_file(written)) << written;
                    }
                }
            }
        }
    }
}

}  // namespace
