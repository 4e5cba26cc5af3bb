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
#include <QMenu>
#include <QPushButton>

#include <algorithm>

#include "app/Main.h"
#include "level/Lista_Mesh.h"
#include "platform/vcl/SysUtils.h"

namespace {

TargetPanel::AskHandler& CurrentAskHandler() {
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
    if (dialog.exec() != QDialog::Accepted || folder->text().isEmpty()) {
        return std::nullopt;
    }
    constexpr ExportFormat kFormats[] = {ExportFormat::Glb, ExportFormat::Gltf, ExportFormat::Obj};
    return TargetExportChoice{folder->text().toStdString(), kFormats[std::clamp(format->currentIndex(), 0, 2)],
                              atlas->isChecked()};
}

std::string Describe(const MeshExportResult& result) {
    switch (result.status) {
        case MeshExportStatus::Written:
            return result.files.back().string();
        case MeshExportStatus::Skipped:
            return "not written: " + result.message;
        case MeshExportStatus::Failed:
            break;
    }
    return "Objeto:" + IntToStr(result.mesh) + " not written: " + result.message;
}

}  // namespace

TargetPanel::TargetPanel(TForm1& form) : form(form) {
    ExportTarget1 = new TMenuItem(this, "ExportTarget1", "Export Target...");
    CancelExport1 = new TMenuItem(this, "CancelExport1", "Cancel Export");
    CancelExport1->setEnabled(false);
    ExportTarget1->OnClick = Closure(this, &TargetPanel::ExportTargetClick);
    CancelExport1->OnClick = Closure(this, &TargetPanel::CancelExportClick);
    // Before the separator that precedes "Exit".
    if (auto* menu = form.File1->menu<QMenu*>()) {
        menu->insertAction(form.N1, ExportTarget1);
        menu->insertAction(form.N1, CancelExport1);
    }

    auto* addToTarget = new QAction("Add to Target", form.ListBox1);
    auto* addAll = new QAction("Add All", form.ListBox1);
    connect(addToTarget, &QAction::triggered, this, [this] { AddSelected(); });
    connect(addAll, &QAction::triggered, this, [this] { AddAll(); });
    form.ListBox1->addAction(addToTarget);
    form.ListBox1->addAction(addAll);
    form.ListBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(form.ListBox1, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    form.ListBox1->installEventFilter(this);
    form.ListBox4->installEventFilter(this);
}

TargetPanel::~TargetPanel() {
    StopExport();
}

void TargetPanel::AddMesh(int mesh) {
    if (!meshList || mesh < 0 || mesh >= meshList->GetCount() ||
        std::find(targets.begin(), targets.end(), mesh) != targets.end()) {
        return;
    }
    targets.push_back(mesh);
    form.ListBox4->AddItem("Objeto:" + IntToStr(mesh));
}

void TargetPanel::AddSelected() {
    AddMesh(form.ListBox1->ItemIndex());
}

void TargetPanel::AddAll() {
    const int count = meshList ? meshList->GetCount() : 0;
    for (int mesh = 0; mesh < count; ++mesh) {
        AddMesh(mesh);
    }
}

void TargetPanel::RemoveSelected() {
    const int index = form.ListBox4->ItemIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= targets.size()) {
        return;
    }
    targets.erase(targets.begin() + index);
    ShowTargets();
    form.ListBox4->SetItemIndex(std::min(index, static_cast<int>(targets.size()) - 1));
}

void TargetPanel::ShowTargets() {
    form.ListBox4->Clear();
    for (int mesh : targets) {
        form.ListBox4->AddItem("Objeto:" + IntToStr(mesh));
    }
}

void TargetPanel::SourceChanged() {
    StopExport();
    targets.clear();
    form.ListBox4->Clear();
}

void TargetPanel::StopExport() {
    cancel = true;
    if (worker.joinable()) {
        worker.join();
    }
}

bool TargetPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == form.ListBox1 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            AddSelected();
            return true;
        }
        if (watched == form.ListBox4 && key == Qt::Key_Delete) {
            if (!Exporting()) {
                RemoveSelected();
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

TargetPanel::AskHandler TargetPanel::SetAskHandler(AskHandler handler) {
    return std::exchange(CurrentAskHandler(), std::move(handler));
}

void TargetPanel::ExportTargetClick(TObject*) {
    if (Exporting() || !meshList) {
        return;
    }
    const std::optional<TargetExportChoice> choice =
        CurrentAskHandler() ? CurrentAskHandler()() : AskWithDialog(&form);
    if (choice) {
        Start(*choice);
    }
}

void TargetPanel::CancelExportClick(TObject*) {
    cancel = true;
}

void TargetPanel::Start(const TargetExportChoice& choice) {
    form.ListBox3->Clear();
    if (targets.empty()) {
        form.ListBox3->AddItem("nothing to export: add meshes to the target first");
        return;
    }
    source = DescribeExportSource(level, *meshList);
    form.ProgressBar2->setRange(0, static_cast<int>(targets.size()));
    form.ProgressBar2->setValue(0);
    ExportTarget1->setEnabled(false);
    CancelExport1->setEnabled(true);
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
        const std::size_t exported = ExportMeshes(source, meshes, folder, options, control).size();
        QMetaObject::invokeMethod(this, [this, exported, total = meshes.size()] { Finish(exported, total); },
                                  Qt::QueuedConnection);
    });
}

void TargetPanel::ShowResult(const MeshExportResult& result, std::size_t done, std::size_t) {
    form.ListBox3->AddItem(Describe(result));
    form.ProgressBar2->setValue(static_cast<int>(done));
}

void TargetPanel::Finish(std::size_t exported, std::size_t total) {
    if (worker.joinable()) {
        worker.join();
    }
    if (exported < total) {
        form.ListBox3->AddItem("cancelled: " + IntToStr(static_cast<int>(total - exported)) + " of " +
                               IntToStr(static_cast<int>(total)) + " meshes not exported");
    }
    ExportTarget1->setEnabled(true);
    CancelExport1->setEnabled(false);
}
