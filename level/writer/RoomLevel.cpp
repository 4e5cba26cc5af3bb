#include "level/writer/RoomLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "level/writer/AnimationRecords.h"
#include "level/writer/ObjectRecords.h"
#include "level/writer/RoomRecords.h"

namespace {

constexpr int kRoomSide = 4096;  // four sectors
constexpr int kRoomHeight = 2048;
constexpr int kAreaSide = 64;  // texels of one object texture's square
constexpr int kAreasPerPage = (256 / kAreaSide) * (256 / kAreaSide);

// Level coordinates (y down), relative to a room's or a mesh's origin.
struct Point {
    double x, y, z;
};

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point operator*(Point a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point Cross(Point a, Point b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A face shows its front when its corners run clockwise on screen, and the
// screen shows a level point at (x, -y, z). Negating one axis turns the sign
// of the triple product, so in level axes clockwise seen from `visible` is a
// negative one.
bool Clockwise(Point a, Point b, Point c, Point visible) { return Dot(Cross(b - a, c - a), visible) < 0.0; }

template <std::size_t N>
std::array<Point, N> Oriented(std::array<Point, N> corners, Point visible) {
    if (!Clockwise(corners[0], corners[1], corners[2], visible)) {
        std::reverse(corners.begin() + 1, corners.end());
    }
    return corners;
}

ShortVector Rounded(Point p) {
    return {static_cast<int16_t>(std::lround(p.x)), static_cast<int16_t>(std::lround(p.y)),
            static_cast<int16_t>(std::lround(p.z))};
}

// Raw engine output only: the distributions of the standard library differ
// between implementations, the engine does not.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(engine_() % n); }
    bool Percent(int percent) { return Below(100) < static_cast<uint32_t>(percent); }

private:
    std::mt19937 engine_;
};

// Bricks on even pages, checks on odd ones, each page its own hue.
uint32_t PagePixel(int page, int x, int y) {
    const bool mortar = (y % 32) < 2 || ((x + (y / 32) % 2 * 16) % 32) < 2;
    const bool check = ((x / 16) + (y / 16)) % 2 == 0;
    const int shade = (page % 2 == 0 ? (mortar ? -70 : 0) : (check ? 30 : 0)) + (x + y) / 8;
    const auto channel = [shade](int base) { return static_cast<uint32_t>(std::clamp(base + shade, 0, 255)); };
    return 0xFF000000u | channel(60 + page * 53 % 120) << 16 | channel(50 + page * 29 % 120) << 8 |
           channel(40 + page * 71 % 120);
}

void AddPages(LevelDescription& level, int pages) {
    for (int page = 0; page < pages; ++page) {
        AppendTile(level.textiles32, 4, [page](int x, int y) { return PagePixel(page, x, y); });
        AppendTile(level.textiles16, 2, [page](int x, int y) { return ToA1R5G5B5(PagePixel(page, x, y)); });
        for (int area = 0; area < kAreasPerPage; ++area) {
            const auto left = static_cast<uint8_t>(area % 4 * kAreaSide);
            const auto top = static_cast<uint8_t>(area / 4 * kAreaSide);
            const auto right = static_cast<uint8_t>(left + kAreaSide - 1);
            const auto bottom = static_cast<uint8_t>(top + kAreaSide - 1);
            ObjectTextureDescription texture;
            texture.tile = static_cast<uint16_t>(page);
            texture.corners = {{{0, left, 0, top}, {0, right, 0, top}, {0, right, 0, bottom}, {0, left, 0, bottom}}};
            level.objectTextures.push_back(texture);
        }
    }
    level.numObjectTextiles = static_cast<uint16_t>(pages);
}

// One side of a room's box: a parallelogram from `corner` along `across`
// and `up`, cut into columns x rows cells, its front towards `visible`.
struct Surface {
    Point corner, across, up;
    int columns, rows;
    Point visible;
    bool doorway;  // the middle column's lower half left open into a neighbour

    Point At(int column, int row) const {
        return corner + across * (double(column) / columns) + up * (double(row) / rows);
    }
    int DoorColumn() const { return columns / 2; }
    int DoorRows() const { return std::max(1, rows / 2); }
    bool InDoorway(int column, int row) const { return doorway && column == DoorColumn() && row < DoorRows(); }
};

class CellRoomBuilder {
public:
    CellRoomBuilder(Random& random, const RoomLevelShape& shape, uint16_t textures)
        : random_(random), shape_(shape), textures_(textures) {}

    void AddSurface(const Surface& surface) {
        for (int row = 0; row < surface.rows; ++row) {
            for (int column = 0; column < surface.columns; ++column) {
                if (!surface.InDoorway(column, row)) {
                    AddCell(Oriented<4>({surface.At(column, row), surface.At(column + 1, row),
                                         surface.At(column + 1, row + 1), surface.At(column, row + 1)},
                                        surface.visible));
                }
            }
        }
    }

    RoomGeometryDescription& Room() { return room_; }

private:
    // A rectangle, or the two triangles it splits into.
    void AddCell(const std::array<Point, 4>& c) {
        std::array<uint16_t, 4> index{};
        for (std::size_t i = 0; i < 4; ++i) {
            index[i] = AddVertex(c[i]);
        }
        if (random_.Percent(50)) {
            room_.rectangles.push_back({index, Texture(), DoubleSided()});
        } else {
            room_.triangles.push_back({{index[0], index[1], index[2]}, Texture(), DoubleSided()});
            room_.triangles.push_back({{index[0], index[2], index[3]}, Texture(), DoubleSided()});
        }
    }

    uint16_t Texture() { return static_cast<uint16_t>(random_.Below(textures_)); }
    bool DoubleSided() { return random_.Percent(shape_.doubleSidedPercent); }

    // Shared by the cells that meet there; its light mostly dim, as rooms are.
    uint16_t AddVertex(Point p) {
        const ShortVector position = Rounded(p);
        const auto key = std::make_tuple(position.x, position.y, position.z);
        const auto [found, added] = vertices_.try_emplace(key, static_cast<uint16_t>(room_.vertices.size()));
        if (added) {
            const auto base = static_cast<uint8_t>(3 + random_.Below(18));
            room_.vertices.push_back({position, 0, 0,
                                      RoomColour(static_cast<uint8_t>(base + random_.Below(3)), base,
                                                 static_cast<uint8_t>(base + random_.Below(3)))});
        }
        return found->second;
    }

    Random& random_;
    const RoomLevelShape& shape_;
    uint16_t textures_;
    RoomGeometryDescription room_;
    std::map<std::tuple<int16_t, int16_t, int16_t>, uint16_t> vertices_;
};

struct GridPlace {
    int columns;
    int Column(int room) const { return room % columns; }
    int Row(int room) const { return room / columns; }
};

// The neighbour across each wall: west, east, south, north; -1 for none.
std::array<int, 4> Neighbours(const GridPlace& grid, int room, int rooms) {
    const int column = grid.Column(room);
    return {column > 0 ? room - 1 : -1, column + 1 < grid.columns && room + 1 < rooms ? room + 1 : -1,
            room >= grid.columns ? room - grid.columns : -1, room + grid.columns < rooms ? room + grid.columns : -1};
}

// How a room's box is cut: floor and ceiling into side x side cells, the
// four walls into side x wallRows, each cell two triangles (doorways
// aside), so that a room holds about its share of the triangles.
struct RoomCells {
    int side;
    int wallRows;
};

RoomCells CellsPerRoom(const RoomLevelShape& shape) {
    const double cells = double(shape.roomTriangles) / std::max(1, shape.rooms) / 2.0;
    const int side = std::max(2, static_cast<int>(std::lround(std::sqrt(cells / 4.0))));
    const double wallCells = cells - 2.0 * side * side;
    return {side, std::max(1, static_cast<int>(std::lround(wallCells / (4.0 * side))))};
}

// The room's four walls, in the order of Neighbours, then its floor and
// ceiling.
std::vector<Surface> RoomSurfaces(const RoomCells& cut, const std::array<int, 4>& neighbours) {
    const double side = kRoomSide;
    const Point up{0, -kRoomHeight, 0};
    const int cells = cut.side;
    const int wallRows = cut.wallRows;
    return {
        {{0, 0, 0}, {0, 0, side}, up, cells, wallRows, {1, 0, 0}, neighbours[0] >= 0},
        {{side, 0, 0}, {0, 0, side}, up, cells, wallRows, {-1, 0, 0}, neighbours[1] >= 0},
        {{0, 0, 0}, {side, 0, 0}, up, cells, wallRows, {0, 0, 1}, neighbours[2] >= 0},
        {{0, 0, side}, {side, 0, 0}, up, cells, wallRows, {0, 0, -1}, neighbours[3] >= 0},
        {{0, 0, 0}, {side, 0, 0}, {0, 0, side}, cells, cells, {0, -1, 0}, false},
        {{0, -kRoomHeight, 0}, {side, 0, 0}, {0, 0, side}, cells, cells, {0, 1, 0}, false},
    };
}

// The doorway of a wall as a portal into the neighbour, its normal pointing
// into this room.
PortalDescription Doorway(const Surface& wall, int neighbour) {
    const int column = wall.DoorColumn();
    const int rows = wall.DoorRows();
    const Point& v = wall.visible;
    return {static_cast<uint16_t>(neighbour),
            Rounded(v),
            {{Rounded(wall.At(column, 0)), Rounded(wall.At(column + 1, 0)), Rounded(wall.At(column + 1, rows)),
              Rounded(wall.At(column, rows))}}};
}

// Half extents of the static meshes' boxes, and of the moveable's two parts.
constexpr std::array<std::array<int16_t, 3>, 6> kStaticBoxes = {
    {{200, 200, 200}, {150, 400, 150}, {500, 100, 300}, {250, 250, 100}, {100, 600, 100}, {350, 150, 350}}};
constexpr std::array<int16_t, 3> kBodyBox{150, 300, 150};
constexpr std::array<int16_t, 3> kHeadBox{100, 100, 100};
constexpr int32_t kHeadAboveBody = -400;

// A box about its origin, each side a quad facing out.
MeshDescription BoxMesh(const std::array<int16_t, 3>& half, Random& random, uint16_t textures) {
    MeshDescription mesh;
    const Point h{double(half[0]), double(half[1]), double(half[2])};
    for (int axis = 0; axis < 3; ++axis) {
        for (const double sign : {-1.0, 1.0}) {
            Point out{0, 0, 0};
            (axis == 0 ? out.x : axis == 1 ? out.y : out.z) = sign;
            // Two directions along the side, and its middle.
            const Point a = axis == 0 ? Point{0, h.y, 0} : Point{h.x, 0, 0};
            const Point b = axis == 2 ? Point{0, h.y, 0} : Point{0, 0, h.z};
            const Point middle{out.x * h.x, out.y * h.y, out.z * h.z};
            const std::array<Point, 4> corners =
                Oriented<4>({middle - a - b, middle + a - b, middle + a + b, middle - a + b}, out);
            QuadDescription quad;
            for (std::size_t i = 0; i < 4; ++i) {
                mesh.vertices.push_back(Rounded(corners[i]));
                quad.indices[i] = static_cast<uint16_t>(mesh.vertices.size() - 1);
            }
            quad.texture = static_cast<uint16_t>(random.Below(textures));
            mesh.quads.push_back(quad);
        }
    }
    mesh.radius = static_cast<uint32_t>(std::ceil(std::sqrt(Dot(h, h))));
    return mesh;
}

// The static meshes, then the moveable's body and head.
void AddObjects(LevelDescription& level, Random& random, uint16_t textures) {
    std::vector<StaticMeshDescription> statics;
    for (std::size_t k = 0; k < kStaticBoxes.size(); ++k) {
        level.meshes.push_back(BoxMesh(kStaticBoxes[k], random, textures));
        statics.push_back({.id = static_cast<uint32_t>(kRoomLevelFirstStaticID + k), .mesh = static_cast<uint16_t>(k)});
    }
    level.staticMeshes = EncodeStaticMeshes(statics);
    const auto body = static_cast<uint16_t>(level.meshes.size());
    level.meshes.push_back(BoxMesh(kBodyBox, random, textures));
    level.meshes.push_back(BoxMesh(kHeadBox, random, textures));
    level.meshTrees = EncodeMeshTree({{0, 0, kHeadAboveBody, 0}});
    constexpr uint8_t kFrameSize = 9 + 2 * 2;
    level.frames = EncodeFrames({{.bounds = {}, .offset = {0, 0, 0}, .rotations = {ThreeAxisRotation{}, ThreeAxisRotation{}}}},
                                kFrameSize);
    level.animations = EncodeAnimations({{.frameOffset = 0, .frameRate = 1, .frameSize = kFrameSize}});
    level.moveables =
        EncodeMoveables({{.objectID = kRoomLevelMoveableID, .numMeshes = 2, .startingMesh = body, .animation = 0}});
}

// A point inside the room, away from its walls, at the given height.
std::array<int32_t, 3> PlaceInRoom(Random& random, const RoomInfoDescription& info, int32_t y) {
    constexpr int kMargin = 700;
    return {info.x + kMargin + static_cast<int32_t>(random.Below(kRoomSide - 2 * kMargin)), y,
            info.z + kMargin + static_cast<int32_t>(random.Below(kRoomSide - 2 * kMargin))};
}

}  // namespace

LevelDescription MakeRoomLevel(const RoomLevelShape& shape) {
    LevelDescription level;
    Random random(shape.seed);
    AddPages(level, shape.pages);
    const auto textures = static_cast<uint16_t>(level.objectTextures.size());
    AddObjects(level, random, textures);

    const GridPlace grid{std::max(1, static_cast<int>(std::ceil(std::sqrt(double(shape.rooms)))))};
    const RoomCells cells = CellsPerRoom(shape);
    std::vector<RoomGeometryDescription> rooms;
    for (int r = 0; r < shape.rooms; ++r) {
        CellRoomBuilder builder(random, shape, textures);
        const std::array<int, 4> neighbours = Neighbours(grid, r, shape.rooms);
        const std::vector<Surface> surfaces = RoomSurfaces(cells, neighbours);
        for (const Surface& surface : surfaces) {
            builder.AddSurface(surface);
        }
        RoomGeometryDescription& room = builder.Room();
        room.info = {.x = grid.Column(r) * kRoomSide, .z = grid.Row(r) * kRoomSide, .yBottom = 0, .yTop = -kRoomHeight};
        for (std::size_t wall = 0; wall < neighbours.size(); ++wall) {
            if (neighbours[wall] >= 0) {
                room.portals.push_back(Doorway(surfaces[wall], neighbours[wall]));
            }
        }
        rooms.push_back(room);
    }
    for (int s = 0; s < shape.statics && !rooms.empty(); ++s) {
        RoomGeometryDescription& room = rooms[random.Below(static_cast<uint32_t>(rooms.size()))];
        const uint32_t kind = random.Below(kStaticBoxes.size());
        const auto [x, y, z] = PlaceInRoom(random, room.info, -kStaticBoxes[kind][1]);
        room.statics.push_back({.x = x, .y = y, .z = z, .rotation = static_cast<uint16_t>(random.Below(65536)),
                                .objectID = static_cast<uint16_t>(kRoomLevelFirstStaticID + kind)});
    }
    std::vector<ItemDescription> items;
    for (int i = 0; i < shape.items && !rooms.empty(); ++i) {
        const uint32_t r = random.Below(static_cast<uint32_t>(rooms.size()));
        const auto [x, y, z] = PlaceInRoom(random, rooms[r].info, -kBodyBox[1]);
        items.push_back({.objectID = static_cast<int16_t>(kRoomLevelMoveableID), .room = static_cast<int16_t>(r),
                         .x = x, .y = y, .z = z, .angle = static_cast<int16_t>(random.Below(65536))});
    }
    for (const RoomGeometryDescription& room : rooms) {
        level.rooms.push_back(EncodeRoom(room));
    }
    level.items = EncodeItems(items);
    return level;
}
