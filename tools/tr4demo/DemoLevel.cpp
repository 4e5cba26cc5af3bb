// Meshes are modelled in display space (x right, y up, z towards the
// viewer's camera) around their own origin and written in level space, where
// y points down. Every face is wound clockwise as seen from outside (a
// room's faces: from inside the room): the renderer culls triangles that
// appear counter-clockwise on screen.
#include "tools/tr4demo/DemoLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "level/writer/AnimationRecords.h"
#include "level/writer/ObjectRecords.h"
#include "level/writer/RoomRecords.h"
#include "tools/tr4demo/DemoTextures.h"

namespace {

struct Vec {
    double x, y, z;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A pixel of a texture page.
struct Texel {
    uint8_t x, y;
};

struct Corner {
    Vec position;
    Texel texel;
};

uint8_t PixelOf(double fraction) { return static_cast<uint8_t>(std::clamp(std::lround(fraction * 255.0), 0L, 255L)); }

// Clockwise on screen, seen from the outward side, in display space.
bool Clockwise(Vec a, Vec b, Vec c, Vec outward) { return Dot(Cross(b - a, c - a), outward) > 0.0; }

uint16_t AddObjectTexture(LevelDescription& level, uint16_t page, const std::array<Texel, 4>& texels) {
    ObjectTextureDescription texture;
    texture.tile = page;
    for (std::size_t i = 0; i < 4; ++i) {
        texture.corners[i].xPixel = texels[i].x;
        texture.corners[i].yPixel = texels[i].y;
    }
    level.objectTextures.push_back(texture);
    return static_cast<uint16_t>(level.objectTextures.size() - 1);
}

// The corners of a face, turned around when they do not run clockwise as
// seen from the outward side.
template <std::size_t N>
std::array<Corner, N> Oriented(std::array<Corner, N> corners, Vec outward) {
    if (!Clockwise(corners[0].position, corners[1].position, corners[2].position, outward)) {
        std::swap(corners[1], corners[N - 1]);
    }
    return corners;
}

// The texels of a face's corners, in the four corners of an object texture
// (a triangle's fourth repeats its third).
template <std::size_t N>
std::array<Texel, 4> TexelsOf(const std::array<Corner, N>& corners) {
    std::array<Texel, 4> texels{};
    for (std::size_t i = 0; i < 4; ++i) {
        texels[i] = corners[std::min(i, N - 1)].texel;
    }
    return texels;
}

// Level y points down: a display position becomes (x, -y, z).
ShortVector LevelPosition(Vec display) {
    return {static_cast<int16_t>(std::lround(display.x)), static_cast<int16_t>(-std::lround(display.y)),
            static_cast<int16_t>(std::lround(display.z))};
}

class MeshBuilder {
public:
    explicit MeshBuilder(LevelDescription& level) : level_(level) {}

    // Corners in order around the face, seen from the outward side.
    void AddQuad(uint16_t page, const std::array<Corner, 4>& corners, Vec outward) {
        const std::array<Corner, 4> oriented = Oriented(corners, outward);
        QuadDescription quad;
        for (std::size_t i = 0; i < 4; ++i) {
            quad.indices[i] = AddVertex(oriented[i].position);
        }
        quad.texture = AddObjectTexture(level_, page, TexelsOf(oriented));
        mesh_.quads.push_back(quad);
    }

    void AddTriangle(uint16_t page, const std::array<Corner, 3>& corners, Vec outward) {
        const std::array<Corner, 3> oriented = Oriented(corners, outward);
        TriangleDescription triangle;
        for (std::size_t i = 0; i < 3; ++i) {
            triangle.indices[i] = AddVertex(oriented[i].position);
        }
        triangle.texture = AddObjectTexture(level_, page, TexelsOf(oriented));
        mesh_.triangles.push_back(triangle);
    }

    // The record, with its centre and radius taken from its vertices.
    MeshDescription Finish() {
        ShortVector low{INT16_MAX, INT16_MAX, INT16_MAX};
        ShortVector high{INT16_MIN, INT16_MIN, INT16_MIN};
        for (const ShortVector& v : mesh_.vertices) {
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
        const Vec centre{(low.x + high.x) / 2.0, (low.y + high.y) / 2.0, (low.z + high.z) / 2.0};
        mesh_.centre = {static_cast<int16_t>(centre.x), static_cast<int16_t>(centre.y), static_cast<int16_t>(centre.z)};
        double radius = 0.0;
        for (const ShortVector& v : mesh_.vertices) {
            const Vec d = Vec{double(v.x), double(v.y), double(v.z)} - centre;
            radius = std::max(radius, std::sqrt(Dot(d, d)));
        }
        mesh_.radius = static_cast<uint32_t>(std::ceil(radius));
        return mesh_;
    }

private:
    uint16_t AddVertex(Vec display) {
        mesh_.vertices.push_back(LevelPosition(display));
        return static_cast<uint16_t>(mesh_.vertices.size() - 1);
    }

    LevelDescription& level_;
    MeshDescription mesh_;
};

// The four corners of a rectangle facing outward, as seen from outside:
// top-left, top-right, bottom-right, bottom-left, with the texels of the
// page rectangle (left, top) - (right, bottom) in the same order.
std::array<Corner, 4> FacingRectangle(Vec centre, Vec outward, Vec up, double halfWidth, double halfHeight,
                                      Texel topLeft, Texel bottomRight) {
    const Vec right = Cross(outward, up);
    const Vec across = right * halfWidth;
    const Vec above = up * halfHeight;
    return {{{centre - across + above, topLeft},
             {centre + across + above, {bottomRight.x, topLeft.y}},
             {centre + across - above, bottomRight},
             {centre - across - above, {topLeft.x, bottomRight.y}}}};
}

// A wooden crate 400 units on a side.
MeshDescription MakeCrate(LevelDescription& level) {
    constexpr double kHalf = 200.0;
    struct Side {
        Vec outward, up;
    };
    constexpr Side kSides[] = {
        {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}}, {{0, -1, 0}, {0, 0, 1}},
    };
    MeshBuilder builder(level);
    for (const Side& side : kSides) {
        builder.AddQuad(kCratePage, FacingRectangle(side.outward * kHalf, side.outward, side.up, kHalf, kHalf, {0, 0},
                                                    {255, 255}),
                        side.outward);
    }
    return builder.Finish();
}

// A low-poly ball wrapped in the checkerboard: quads between rings,
// triangles around the poles.
MeshDescription MakeCheckerBall(LevelDescription& level) {
    constexpr double kRadius = 260.0;
    constexpr int kSegments = 16;
    constexpr int kRings = 8;
    auto corner = [&](int ring, double segment) {
        const double theta = std::numbers::pi * ring / kRings;
        const double phi = 2.0 * std::numbers::pi * segment / kSegments;
        const Vec position{kRadius * std::sin(theta) * std::cos(phi), kRadius * std::cos(theta),
                           kRadius * std::sin(theta) * std::sin(phi)};
        return Corner{position, {PixelOf(segment / kSegments), PixelOf(double(ring) / kRings)}};
    };
    MeshBuilder builder(level);
    for (int ring = 0; ring < kRings; ++ring) {
        for (int segment = 0; segment < kSegments; ++segment) {
            const Corner topLeft = corner(ring, segment);
            const Corner topRight = corner(ring, segment + 1);
            const Corner bottomRight = corner(ring + 1, segment + 1);
            const Corner bottomLeft = corner(ring + 1, segment);
            const Vec outward = corner(ring, segment + 0.5).position + corner(ring + 1, segment + 0.5).position;
            if (ring == 0) {
                builder.AddTriangle(kCheckerPage, {corner(0, segment + 0.5), bottomRight, bottomLeft}, outward);
            } else if (ring == kRings - 1) {
                builder.AddTriangle(kCheckerPage, {topLeft, topRight, corner(kRings, segment + 0.5)}, outward);
            } else {
                builder.AddQuad(kCheckerPage, {topLeft, topRight, bottomRight, bottomLeft}, outward);
            }
        }
    }
    return builder.Finish();
}

// A stone pyramid of triangles: four sides and a square base of two.
MeshDescription MakePyramid(LevelDescription& level) {
    constexpr double kHalfBase = 230.0;
    constexpr double kBaseY = -170.0;
    constexpr double kApexY = 250.0;
    const Vec apex{0, kApexY, 0};
    const Vec inside{0, kBaseY + (kApexY - kBaseY) / 4.0, 0};
    constexpr Texel kStoneTopLeft{0, 0};
    constexpr Texel kStoneBottomRight{255, kArrowTop - 1};
    constexpr Vec kDirections[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    MeshBuilder builder(level);
    for (const Vec& direction : kDirections) {
        const Vec right = Cross(direction, {0, 1, 0});
        const Vec middle = direction * kHalfBase + Vec{0, kBaseY, 0};
        const Corner left{middle - right * kHalfBase, {0, kStoneBottomRight.y}};
        const Corner rightCorner{middle + right * kHalfBase, kStoneBottomRight};
        const Corner top{apex, {128, 0}};
        builder.AddTriangle(kStonePage, {top, rightCorner, left}, (apex + left.position + rightCorner.position) * (1.0 / 3.0) - inside);
    }
    const Vec down{0, -1, 0};
    const auto base = FacingRectangle({0, kBaseY, 0}, down, {0, 0, 1}, kHalfBase, kHalfBase, kStoneTopLeft,
                                      kStoneBottomRight);
    builder.AddTriangle(kStonePage, {base[0], base[1], base[2]}, down);
    builder.AddTriangle(kStonePage, {base[0], base[2], base[3]}, down);
    return builder.Finish();
}

// A thin sign with the up arrow on both sides.
MeshDescription MakeArrowSign(LevelDescription& level) {
    constexpr double kHalfThickness = 6.0;
    constexpr Texel kArrowTopLeft{0, kArrowTop};
    constexpr Texel kArrowBottomRight{255, 255};
    MeshBuilder builder(level);
    for (const Vec outward : {Vec{0, 0, 1}, Vec{0, 0, -1}}) {
        builder.AddQuad(kStonePage,
                        FacingRectangle(outward * kHalfThickness, outward, {0, 1, 0}, 260.0, 130.0, kArrowTopLeft,
                                        kArrowBottomRight),
                        outward);
    }
    return builder.Finish();
}

// The signpost: the pyramid with the sign on its apex (level y points down,
// so "up" is negative y), and what the crate and the ball stand for alone.
constexpr uint32_t kSignpostID = 1;
constexpr uint16_t kCrateStaticID = 0;
constexpr uint16_t kBallStaticID = 1;
// Each room is a square of two sectors on a side.
constexpr int kSectorSide = 1024;
constexpr int kRoomSide = 2 * kSectorSide;
constexpr int32_t kSignAboveApex = -380;

// Two animations, each looping onto itself: the sign turning a whole turn
// about its post (one-word rotations, 60 frames), and the sign nodding
// forwards and back (two-word rotations, 30 frames).
constexpr uint16_t kTurnFrames = 60;
constexpr uint8_t kTurnFrameSize = 9 + 2 + 1;
constexpr uint16_t kNodFrames = 30;
constexpr uint8_t kNodFrameSize = 9 + 2 + 2;

std::vector<FrameDescription> TurnFrames() {
    std::vector<FrameDescription> frames(kTurnFrames);
    for (uint16_t f = 0; f < kTurnFrames; ++f) {
        const auto angle = static_cast<uint16_t>(4096 * f / kTurnFrames);
        frames[f].rotations = {ThreeAxisRotation{}, SingleAxisRotation{SingleAxisRotation::Axis::Y, angle}};
    }
    return frames;
}

std::vector<FrameDescription> NodFrames() {
    std::vector<FrameDescription> frames(kNodFrames);
    for (uint16_t f = 0; f < kNodFrames; ++f) {
        const double tilt = 64.0 * std::sin(2.0 * std::numbers::pi * f / kNodFrames);
        const auto x = static_cast<uint16_t>((1024 + std::lround(tilt)) % 1024);
        frames[f].rotations = {ThreeAxisRotation{}, ThreeAxisRotation{x, 0, 0}};
    }
    return frames;
}

void AddDemoObjects(LevelDescription& level) {
    level.meshTrees = EncodeMeshTree({{0, 0, kSignAboveApex, 0}});
    level.frames = EncodeFrames(TurnFrames(), kTurnFrameSize);
    const auto nodOffset = static_cast<uint32_t>(level.frames.size() * 2);
    const std::vector<uint16_t> nod = EncodeFrames(NodFrames(), kNodFrameSize);
    level.frames.insert(level.frames.end(), nod.begin(), nod.end());
    level.animations = EncodeAnimations(
        {{.frameOffset = 0, .frameRate = 1, .frameSize = kTurnFrameSize, .frameEnd = kTurnFrames - 1},
         {.frameOffset = nodOffset,
          .frameRate = 1,
          .frameSize = kNodFrameSize,
          .frameEnd = kNodFrames - 1,
          .nextAnimation = 1}});
    level.moveables = EncodeMoveables(
        {{.objectID = kSignpostID, .numMeshes = 2, .startingMesh = kPyramidMesh, .meshTree = 0, .animation = 0}});
    level.staticMeshes = EncodeStaticMeshes(
        {{.id = kCrateStaticID, .mesh = kCrateMesh}, {.id = kBallStaticID, .mesh = kCheckerBallMesh}});
}

// A room built like the meshes, in display space relative to the room's
// origin. Each face shows its front to the inside of the room; its vertices'
// light is brightest in the middle of the room's floor.
class RoomBuilder {
public:
    RoomBuilder(LevelDescription& level, int32_t originX, int32_t originZ) : level_(level) {
        room_.info = {.x = originX, .z = originZ, .yBottom = 0, .yTop = -kRoomHeight};
    }

    void AddRectangle(uint16_t page, const std::array<Corner, 4>& corners, Vec inward) {
        const std::array<Corner, 4> oriented = Oriented(corners, inward);
        RoomRectangleDescription rectangle;
        for (std::size_t i = 0; i < 4; ++i) {
            rectangle.indices[i] = AddVertex(oriented[i].position);
        }
        rectangle.texture = AddObjectTexture(level_, page, TexelsOf(oriented));
        room_.rectangles.push_back(rectangle);
    }

    void AddTriangle(uint16_t page, const std::array<Corner, 3>& corners, Vec inward, bool doubleSided) {
        const std::array<Corner, 3> oriented = Oriented(corners, inward);
        RoomTriangleDescription triangle;
        for (std::size_t i = 0; i < 3; ++i) {
            triangle.indices[i] = AddVertex(oriented[i].position);
        }
        triangle.texture = AddObjectTexture(level_, page, TexelsOf(oriented));
        triangle.doubleSided = doubleSided;
        room_.triangles.push_back(triangle);
    }

    // A wall of the whole room's height along one side, seen from inward.
    void AddWall(Vec middleOfBase, Vec inward) {
        const Vec up{0, 1, 0};
        AddRectangle(kCheckerPage,
                     FacingRectangle(middleOfBase + up * (kRoomHeight / 2.0), inward, up, kRoomSide / 2.0,
                                     kRoomHeight / 2.0, {0, 0}, {255, 255}),
                     inward);
    }

    // The floor in squares of one sector, the last as two triangles.
    void AddFloor() {
        const Vec up{0, 1, 0};
        constexpr int kSectors = kRoomSide / kSectorSide;
        for (int x = 0; x < kSectors; ++x) {
            for (int z = 0; z < kSectors; ++z) {
                const Vec centre{(x + 0.5) * kSectorSide, 0, (z + 0.5) * kSectorSide};
                const auto square = FacingRectangle(centre, up, {0, 0, -1}, kSectorSide / 2.0, kSectorSide / 2.0,
                                                    {0, 0}, {255, kArrowTop - 1});
                if (x == kSectors - 1 && z == kSectors - 1) {
                    AddTriangle(kStonePage, {square[0], square[1], square[2]}, up, false);
                    AddTriangle(kStonePage, {square[0], square[2], square[3]}, up, false);
                } else {
                    AddRectangle(kStonePage, square, up);
                }
            }
        }
    }

    RoomGeometryDescription& Room() { return room_; }

private:
    static constexpr int kRoomHeight = 1024;

    uint16_t AddVertex(Vec display) {
        const ShortVector position = LevelPosition(display);
        for (std::size_t i = 0; i < room_.vertices.size(); ++i) {
            const ShortVector& v = room_.vertices[i].position;
            if (v.x == position.x && v.y == position.y && v.z == position.z) {
                return static_cast<uint16_t>(i);
            }
        }
        const double fromMiddle = std::hypot(display.x - kRoomSide / 2.0, display.z - kRoomSide / 2.0);
        const auto light = static_cast<int>(std::lround(20.0 - 10.0 * fromMiddle / (kRoomSide * 0.71)));
        room_.vertices.push_back({position, 0, 0,
                                  RoomColour(static_cast<uint8_t>(std::min(light + 2, 31)), static_cast<uint8_t>(light),
                                             static_cast<uint8_t>(std::max(light - 2, 0)))});
        return static_cast<uint16_t>(room_.vertices.size() - 1);
    }

    LevelDescription& level_;
    RoomGeometryDescription room_;
};

// The opening between the two rooms, in a room's own coordinates: the plane
// x = localX, the normal pointing into the room that holds it.
PortalDescription Doorway(uint16_t intoRoom, int16_t localX, int16_t normalX) {
    const auto side = static_cast<int16_t>(kRoomSide);
    const auto top = static_cast<int16_t>(-1024);
    return {intoRoom, {normalX, 0, 0}, {{{localX, top, 0}, {localX, top, side}, {localX, 0, side}, {localX, 0, 0}}}};
}

// Two rooms side by side along x, open to each other: the crate and the
// ball stand in the first as statics, the signpost in the second as an
// item, and a double-sided pennant hangs in the second's far corner.
void AddDemoRooms(LevelDescription& level) {
    RoomBuilder first(level, 0, 0);
    first.AddFloor();
    first.AddWall({0, 0, kRoomSide / 2.0}, {1, 0, 0});
    first.AddWall({kRoomSide / 2.0, 0, 0}, {0, 0, 1});
    first.AddWall({kRoomSide / 2.0, 0, kRoomSide}, {0, 0, -1});
    first.Room().portals = {Doorway(1, kRoomSide, -1)};
    // Standing on the floor (level y 0): the crate reaches 200 units below
    // its origin, the ball 260.
    first.Room().statics = {{.x = 640, .y = -200, .z = 640, .rotation = 0x1000, .objectID = kCrateStaticID},
                            {.x = 1400, .y = -260, .z = 1400, .rotation = 0, .objectID = kBallStaticID}};

    RoomBuilder second(level, kRoomSide, 0);
    second.AddFloor();
    second.AddWall({kRoomSide / 2.0, 0, 0}, {0, 0, 1});
    second.AddWall({kRoomSide / 2.0, 0, kRoomSide}, {0, 0, -1});
    second.AddWall({kRoomSide, 0, kRoomSide / 2.0}, {-1, 0, 0});
    second.AddTriangle(kCheckerPage,
                       {Corner{{1700, 1000, 1700}, {0, 0}}, Corner{{1950, 1000, 1950}, {255, 0}},
                        Corner{{1825, 600, 1825}, {128, 255}}},
                       {-1, 0, 1}, true);
    second.Room().portals = {Doorway(0, 0, 1)};

    level.rooms = {EncodeRoom(first.Room()), EncodeRoom(second.Room())};
    // The pyramid's base lies 170 units below its origin.
    level.items = EncodeItems({{.objectID = kSignpostID, .room = 1, .x = kRoomSide + 1024, .y = -170, .z = 1024,
                                .angle = 0x2000}});
}

}  // namespace

LevelDescription MakeDemoLevel() {
    LevelDescription level;
    level.numObjectTextiles = kDemoPageCount;
    AppendDemoPages(level.textiles32, level.textiles16);
    level.meshes.resize(kDemoMeshCount);
    level.meshes[kCrateMesh] = MakeCrate(level);
    level.meshes[kCheckerBallMesh] = MakeCheckerBall(level);
    level.meshes[kPyramidMesh] = MakePyramid(level);
    level.meshes[kArrowSignMesh] = MakeArrowSign(level);
    AddDemoObjects(level);
    AddDemoRooms(level);
    return level;
}
