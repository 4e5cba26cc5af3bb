// tr4mesh sheet: a contact sheet of every mesh of a level. Each mesh is
// seen from a three-quarter view (turned and from above, so that a mesh
// along an axis, such as an open tube, is not seen end-on), framed whole and
// centred in its cell, drawn through the software Direct3D on two threads,
// each with its own device and copy of the level, and labelled "Objeto:N"
// under it.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "geometry/Framing.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "render/dxDevice8.h"
#include "tools/tr4mesh/Commands.h"
#include "tools/tr4mesh/FileChecks.h"

namespace {

// Height in pixels of the white strip under each cell that holds its label; the label font is 6
// pixels smaller (12).
constexpr int kLabelHeight = 18;
// Largest side in pixels that ComposeSheet accepts; a layout beyond it throws a ToolError before
// any image is made.
constexpr int kMaxSheetSide = 32767;
// Number of worker threads. Worker s draws meshes s, s + kThreads, s + 2·kThreads and so on.
constexpr int kThreads = 2;
// Opaque white, filled over the whole sheet, so cells left without a picture stay white under
// their label.
constexpr QRgb kLabelBackground = 0xFFFFFFFFu;

// Draws meshes first, first + step, ... into pictures[mesh]; a mesh without
// vertices gets the empty (clear) frame.
void DrawShare(const SheetOptions& options, int first, int step, std::vector<std::vector<uint32_t>>& pictures,
               bool& failed) {
    // Each worker makes its own offscreen viewer and device. If the device cannot be created, the
    // worker sets its flag and returns, and its pictures stay empty.
    OffscreenViewer viewer(options.cellWidth, options.cellHeight);
    if (!viewer.device) {
        failed = true;
        return;
    }
    dxDevice8& device = *viewer.device;
    const PageDepth depth = ChoosePageDepth(viewer.context);
    // Each worker opens its own copy of the level against its own device. The threads then share
    // only options and disjoint slots of pictures.
    auto level = std::make_unique<trLevel>();
    std::optional<OpenedLevel> opened = OpenLevel(options.file.c_str(), *level, &device, depth);
    if (!opened || !opened->meshList) {
        failed = true;
        return;
    }
    // The offscreen device has the main window's projection.
    const ProjectionParameters projection = ViewerProjection(ViewerAspect(kViewerWindowWidth, kViewerWindowHeight));
    // With kThreads 2, worker 0 fills slots 0, 2, 4… and worker 1 fills 1, 3, 5…. Each slot is
    // written by one thread only, so no lock is needed.
    for (std::size_t index = static_cast<std::size_t>(first); index < pictures.size(); index += step) {
        trMesh* mesh = nullptr;
        // GetMesh may leave mesh null; such a mesh, like one for which MeshBounds gives nothing,
        // is drawn as the empty frame.
        opened->meshList->GetMesh(static_cast<int32_t>(index), mesh);
        const std::optional<Bounds> bounds = mesh != nullptr ? MeshBounds(*mesh) : std::nullopt;
        if (bounds) {
            const ViewFrame frame =
                FrameBoundsAt(*bounds, projection, options.cellWidth, options.cellHeight, kThreeQuarterView);
            AimViewerCamera(device, frame.camera);
            // The same turn used to frame the mesh is given to the draw, so the picture matches
            // the framing.
            DrawPlacedFrame(device, kThreeQuarterView.turn, opened->meshList->GetBuffer(static_cast<int32_t>(index)),
                            frame.placement);
        } else {
            // No buffer and a default placement give a cleared frame, so the cell still holds a
            // picture of the right size.
            DrawPlacedFrame(device, 0.0f, nullptr, ModelPlacement{});
        }
        // Copies this frame's pixels into the mesh's own slot, which ComposeSheet later reads.
        pictures[index] = viewer.window.Frame();
    }
}

// Font rendering needs a GUI application; without a display it runs on Qt's
// offscreen platform.
std::unique_ptr<QGuiApplication> MakeGuiApplication() {
    // If a Qt application already exists, none is made, and the caller's unique_ptr then owns
    // nothing.
    if (QGuiApplication::instance() != nullptr) {
        return nullptr;
    }
    // The platform is forced to offscreen only when the user has not chosen one.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // These are static because QGuiApplication keeps references to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "tr4mesh";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Lays the pictures out in rows. For example, 20 meshes with 8 columns and 160x160 cells give 8
// columns, 3 rows of 178 pixels and a 1280x534 sheet.
QImage ComposeSheet(const SheetOptions& options, const std::vector<std::vector<uint32_t>>& pictures) {
    const int count = static_cast<int>(pictures.size());
    // Columns are capped at the mesh count, so a few meshes don't leave empty columns. max(count,
    // 1) keeps one column when there are no meshes, which keeps the division below defined.
    const int columns = std::min(options.columns, std::max(count, 1));
    // This is ceiling division: 20 meshes in 8 columns need 3 rows.
    const int rows = (count + columns - 1) / columns;
    const int rowHeight = options.cellHeight + kLabelHeight;
    // The products are taken in long long, so a huge --cell times the columns cannot overflow int
    // before the comparison.
    if (static_cast<long long>(columns) * options.cellWidth > kMaxSheetSide ||
        static_cast<long long>(std::max(rows, 1)) * rowHeight > kMaxSheetSide) {
        throw ToolError("the sheet would be larger than " + std::to_string(kMaxSheetSide) + " pixels a side: use " +
                        "more --columns or a smaller --cell");
    }
    // At least one row, so a level with no meshes still yields a valid, all-white image.
    QImage sheet(columns * options.cellWidth, std::max(rows, 1) * rowHeight, QImage::Format_RGB32);
    sheet.fill(kLabelBackground);
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(kLabelHeight - 6);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int index = 0; index < count; ++index) {
        const int x = index % columns * options.cellWidth;
        const int y = index / columns * rowHeight;
        const std::vector<uint32_t>& picture = pictures[static_cast<std::size_t>(index)];
        // Only pictures of exactly the cell's size are pasted. A slot left empty by a failed
        // worker stays white, though its label is still drawn.
        if (picture.size() == static_cast<std::size_t>(options.cellWidth) * options.cellHeight) {
            // The QImage wraps the vector's pixels without copying; each line is cellWidth·4 bytes
            // of RGB32. It is used only while picture is alive.
            const QImage cell(reinterpret_cast<const uchar*>(picture.data()), options.cellWidth, options.cellHeight,
                              options.cellWidth * 4, QImage::Format_RGB32);
            painter.drawImage(x, y, cell);
        }
        // The label is centred in the strip just below the cell.
        painter.drawText(QRect(x, y + options.cellHeight, options.cellWidth, kLabelHeight), Qt::AlignCenter,
                         QString::fromStdString(MeshLabel(index)));
    }
    return sheet;
}

}  // namespace

// A first load only gives the mesh count and the damage line. That level is then released, and
// each worker opens its own copy in DrawShare.
int RunSheet(const SheetOptions& options) {
    std::unique_ptr<trLevel> level = LoadLevelForTool(options.file);
    const std::unique_ptr<Lista_Mesh> meshes = ParseSuppliedMeshes(*level);
    const std::string damage = DamageLine(*level);
    const int count = meshes ? meshes->GetCount() : 0;
    // Frees the first copy before the workers load theirs, so three copies are never held at once.
    level.reset();

    std::vector<std::vector<uint32_t>> pictures(static_cast<std::size_t>(count));
    // One flag per worker, each written only by its own thread.
    bool failed[kThreads] = {};
    {
        // jthreads join when this block ends, so pictures and failed are complete after the
        // closing brace.
        std::vector<std::jthread> workers;
        for (int share = 0; share < kThreads; ++share) {
            // The shared state is captured by reference, while share is copied, so each lambda
            // keeps its own starting index.
            workers.emplace_back([&, share] { DrawShare(options, share, kThreads, pictures, failed[share]); });
        }
    }
    // A failure matters only when there are meshes to draw. The check names both flags, matching
    // kThreads being 2.
    if (count > 0 && (failed[0] || failed[1])) {
        throw ToolError("cannot draw the meshes of " + options.file);
    }
    // The GUI application is made only after the drawing is done, because QPainter text needs it.
    const std::unique_ptr<QGuiApplication> application = MakeGuiApplication();
    const QImage sheet = ComposeSheet(options, pictures);
    if (!sheet.save(QString::fromStdString(options.out), "PNG")) {
        throw ToolError("cannot write " + options.out);
    }
    std::cout << "wrote " << options.out << ": " << count << (count == 1 ? " mesh, " : " meshes, ") << sheet.width()
              << "x" << sheet.height() << '\n';
    // A damaged file still gets its sheet written; only the exit status and the stderr line report
    // the damage.
    if (!damage.empty()) {
        std::cerr << "tr4mesh: " << options.file << ": " << damage << '\n';
        return kExitDamaged;
    }
    return kExitOk;
}
