// The "Target:" side of the main window. Meshes are added from the Source
// list (ListBox1) to ListBox4 by double-click, Enter, or its context menu
// ("Add to Target", "Add All"), and removed with Delete. File >
// "Export Target..." asks for a folder, a format and the atlas choice, then
// writes one file per listed mesh on background threads: ProgressBar2 shows
// the progress, File > "Cancel Export" stops it, ListBox3 lists each file
// written or why a mesh was not. The window keeps drawing meanwhile.
#pragma once

#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "export/ExportMesh.h"
#include "export/LevelExport.h"
#include "platform/vcl/Classes.h"

class TForm1;
class TMenuItem;

struct TargetExportChoice {
    std::string folder;
    ExportFormat format = ExportFormat::Glb;
    bool atlas = false;
};

class TargetPanel : public QObject {
public:
    // Wires itself to the form's lists, progress bar and File menu. The form
    // must outlive it.
    explicit TargetPanel(TForm1& form);
    // Stops a running export first.
    ~TargetPanel() override;
    TargetPanel(const TargetPanel&) = delete;
    TargetPanel& operator=(const TargetPanel&) = delete;

    // The meshes listed in ListBox4, in list order.
    const std::vector<int>& Targets() const { return targets; }
    // Adds the mesh (once) when the shown level has it.
    void AddMesh(int mesh);
    void AddSelected();
    void AddAll();
    void RemoveSelected();

    // Before another level replaces the shown one (or the window goes):
    // stops any export and empties the target side.
    void SourceChanged();
    // Cancels a running export and waits for the meshes being written.
    void StopExport();
    bool Exporting() const { return worker.joinable(); }

    void ExportTargetClick(TObject* Sender);
    void CancelExportClick(TObject* Sender);

    // Answers the export question instead of the dialog (for tests); an
    // empty handler brings the dialog back. Returns the one it replaces.
    using AskHandler = std::function<std::optional<TargetExportChoice>()>;
    static AskHandler SetAskHandler(AskHandler handler);

    TMenuItem* ExportTarget1;
    TMenuItem* CancelExport1;

protected:
    // Enter on the Source list adds its selection; Delete on the target
    // list removes its selection.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Start(const TargetExportChoice& choice);
    void ShowResult(const MeshExportResult& result, std::size_t done, std::size_t total);
    void Finish(std::size_t exported, std::size_t total);
    void ShowTargets();

    TForm1& form;
    std::vector<int> targets;
    ExportSource source;
    std::atomic<bool> cancel{false};
    std::thread worker;
};
