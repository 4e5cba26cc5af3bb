/*
 * Lets the user gather meshes into the target list and exports them on a worker thread. The
 * constructor wires the menu items, context actions, key filters and the level-change signal.
 * Start snapshots the export source and copies the target indices, then runs ExportMeshes on
 * worker. The worker's per-mesh reports and its final count come back as queued calls to
 * ShowResult and Finish. The atomic cancel flag is handed to the worker. StopExport sets it and
 * joins, and it runs before the level changes and in the destructor, so the worker never outlives
 * the data it reads.
 */
#include "app/TargetPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "app/LoadedLevel.h"
#include "level/Lista_Mesh.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/SysUtils.h"

namespace {

TargetPanel::AskHandler& CurrentAskHandler() {
    // This function-local static is shared by every panel because SetAskHandler is static; while
    // it is empty, the dialog is used.
    static TargetPanel::AskHandler handler;
    return handler;
}

// The dialog of "Export Target...": folder, format, atlas.
std::optional<TargetExportChoice> AskWithDialog(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle("Export Target");
    auto* folder = new QLineEdit(QDir::currentPath(), &dialog);
    auto* browse = new QPushButton("Browse...", &dialog);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, folder] {
        const QString chosen = QFileDialog::getExistingDirectory(&dialog, "Export Target", folder->text());
        if (!chosen.isEmpty()) {
            folder->setText(chosen);
        }
    });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder);
    folderRow->addWidget(browse);
    auto* format = new QComboBox(&dialog);
    format->addItems({"glTF binary (.glb)", "glTF (.gltf + .bin + PNG)", "OBJ (.obj + .mtl + PNG)"});
    auto* atlas = new QCheckBox("Pack the used texture areas into one atlas", &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow("Folder:", folderRow);
    layout->addRow("Format:", format);
    layout->addRow(atlas);
    layout->addRow(buttons);
    // Cancel, or OK with an empty folder, gives nullopt, so no export starts.
    if (dialog.exec() != QDialog::Accepted || folder->text().isEmpty()) {
        return std::nullopt;
    }
    // The table follows the combo's item order; the clamp maps -1 (no current item) to Glb.
    constexpr ExportFormat kFormats[] = {ExportFormat::Glb, ExportFormat::Gltf, ExportFormat::Obj};
    return TargetExportChoice{folder->text().toStdString(), kFormats[std::clamp(format->currentIndex(), 0, 2)],
                              atlas->isChecked()};
}

std::string Describe(const MeshExportResult& result) {
    switch (result.status) {
        case MeshExportStatus::Written:
            // A written result shows the path of the last file it lists.
            return result.files.back().string();
        case MeshExportStatus::Skipped:
            return "not written: " + result.message;
        case MeshExportStatus::Failed:
            break;
    }
    // Failed, and any status the switch does not return for, gets a message prefixed with the
    // mesh's label.
    return MeshLabel(result.mesh) + " not written: " + result.message;
}

}  // namespace

TargetPanel::TargetPanel(const LoadedLevel& loaded, TargetControls controls) : loaded(loaded), controls(controls) {
    ExportTarget1 = new TMenuItem(this, "ExportTarget1", "Export Target...");
    CancelExport1 = new TMenuItem(this, "CancelExport1", "Cancel Export");
    // Cancel is enabled only between Start and Finish.
    CancelExport1->setEnabled(false);
    ExportTarget1->OnClick = Closure(this, &TargetPanel::ExportTargetClick);
    CancelExport1->OnClick = Closure(this, &TargetPanel::CancelExportClick);

    TListBox* source = &controls.source;
    // The actions are parented to the source list, and the ActionsContextMenu policy shows them as
    // its right-click menu.
    auto* addToTarget = new QAction("Add to Target", source);
    auto* addAll = new QAction("Add All", source);
    connect(addToTarget, &QAction::triggered, this, [this] { AddSelected(); });
    connect(addAll, &QAction::triggered, this, [this] { AddAll(); });
    source->addAction(addToTarget);
    source->addAction(addAll);
    source->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(source, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    source->installEventFilter(this);
    controls.targets.installEventFilter(this);
    // The handler runs on this object's thread, so the export is stopped before the level's meshes
    // change underneath it.
    connect(&loaded, &LoadedLevel::LevelChanged, this, [this] { SourceChanged(); });
}

TargetPanel::~TargetPanel() {
    // Joining here keeps the worker from running after the panel's members, which it uses through
    // this, are destroyed.
    StopExport();
}

void TargetPanel::AddMesh(int mesh) {
    // Negative and out-of-range indices are ignored, as are meshes already listed.
    if (mesh < 0 || mesh >= loaded.MeshCount() ||
        std::find(targets.begin(), targets.end(), mesh) != targets.end()) {
        return;
    }
    // targets and the list control stay in the same order, so a row number is an index into
    // targets.
    targets.push_back(mesh);
    controls.targets.AddItem(MeshLabel(mesh));
}

void TargetPanel::AddSelected() {
    AddMesh(controls.source.ItemIndex());
}

void TargetPanel::AddAll() {
    const int count = loaded.MeshCount();
    for (int mesh = 0; mesh < count; ++mesh) {
        AddMesh(mesh);
    }
}

void TargetPanel::RemoveSelected() {
    const int index = controls.targets.ItemIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= targets.size()) {
        return;
    }
    // The rows are rebuilt from targets, and the selection stays on the same row or moves to the
    // new last one. Removing row 2 of three rows (0-based) gives min(2, 1) = 1; removing the only
    // row gives -1, which selects nothing.
    targets.erase(targets.begin() + index);
    ShowTargets();
    controls.targets.SetItemIndex(std::min(index, static_cast<int>(targets.size()) - 1));
}

void TargetPanel::ShowTargets() {
    controls.targets.Clear();
    for (int mesh : targets) {
        controls.targets.AddItem(MeshLabel(mesh));
    }
}

void TargetPanel::SourceChanged() {
    // The export is stopped before anything is cleared, because the worker still reads the old
    // level through source.
    StopExport();
    targets.clear();
    controls.targets.Clear();
}

void TargetPanel::StopExport() {
    // The flag is set before the join so the worker can end early; the join blocks the GUI thread
    // until the thread function returns.
    cancel = true;
    if (worker.joinable()) {
        worker.join();
    }
}

bool TargetPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == &controls.source && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            AddSelected();
            return true;
        }
        // Delete is swallowed during an export but removes nothing then.
        if (watched == &controls.targets && key == Qt::Key_Delete) {
            if (!Exporting()) {
                RemoveSelected();
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

TargetPanel::AskHandler TargetPanel::SetAskHandler(AskHandler handler) {
    // std::exchange hands back the previous handler so that a test can restore it.
    return std::exchange(CurrentAskHandler(), std::move(handler));
}

void TargetPanel::ExportTargetClick(TObject*) {
    // The click is ignored while an export runs or before a mesh list is loaded.
    if (Exporting() || loaded.MeshList() == nullptr) {
        return;
    }
    const std::optional<TargetExportChoice> choice =
        CurrentAskHandler() ? CurrentAskHandler()() : AskWithDialog(controls.targets.window());
    if (choice) {
        Start(*choice);
    }
}

void TargetPanel::CancelExportClick(TObject*) {
    cancel = true;
}

void TargetPanel::Start(const TargetExportChoice& choice) {
    controls.results.Clear();
    // An empty target list is reported in the results list, and no thread starts.
    if (targets.empty()) {
        controls.results.AddItem("nothing to export: add meshes to the target first");
        return;
    }
    // source is filled on the GUI thread before the thread starts; the worker reads it through
    // this, so it must not change until the join.
    source = DescribeExportSource(loaded.Level(), *loaded.MeshList());
    // The bar counts meshes: with five targets it runs from 0 to 5, and ShowResult sets it to
    // done.
    controls.progress.setRange(0, static_cast<int>(targets.size()));
    controls.progress.setValue(0);
    ExportTarget1->setEnabled(false);
    CancelExport1->setEnabled(true);
    // The flag is cleared before the new thread starts, so a cancel left over from the last run
    // does not stop this one.
    cancel = false;
    ExportOptions options;
    options.format = choice.format;
    options.atlas = choice.atlas;
    // Reports travel to the window's thread as queued calls; they are dropped
    // if the panel goes first.
    worker = std::thread([this, meshes = targets, folder = choice.folder, options] {
        BatchControl control;
        control.cancel = &cancel;
        control.onMesh = [this](const MeshExportResult& result, std::size_t done, std::size_t total) {
            QMetaObject::invokeMethod(this, [this, result, done, total] { ShowResult(result, done, total); },
                                      Qt::QueuedConnection);
        };
        // The size of what ExportMeshes returns is what Finish compares with the number of meshes
        // asked for.
        const std::size_t exported = ExportMeshes(source, meshes, folder, options, control).size();
        QMetaObject::invokeMethod(this, [this, exported, total = meshes.size()] { Finish(exported, total); },
                                  Qt::QueuedConnection);
    });
}

// total is unused here, because Start already set the bar's range.
void TargetPanel::ShowResult(const MeshExportResult& result, std::size_t done, std::size_t) {
    controls.results.AddItem(Describe(result));
    controls.progress.setValue(static_cast<int>(done));
}

void TargetPanel::Finish(std::size_t exported, std::size_t total) {
    // The worker posts this call as its last step, so the join returns once the thread function
    // ends.
    if (worker.joinable()) {
        worker.join();
    }
    if (exported < total) {
        // For example, 3 results out of 10 meshes gives "cancelled: 7 of 10 meshes not exported".
        controls.results.AddItem("cancelled: " + IntToStr(static_cast<int>(total - exported)) + " of " +
                               IntToStr(static_cast<int>(total)) + " meshes not exported");
    }
    ExportTarget1->setEnabled(true);
    CancelExport1->setEnabled(false);
}
