// The "Target:" side of the main window. Meshes are added from the Source
// list (ListBox1) to ListBox4 by double-click, Enter, or its context menu
// ("Add to Target", "Add All"), and removed with Delete. File >
// "Export Target..." asks for a folder, a format and the atlas choice, then
// writes one file per listed mesh on background threads: ProgressBar2 shows
// the progress, File > "Cancel Export" stops it, ListBox3 lists each file
// written or why a mesh was not. The window keeps drawing meanwhile.
//
// The panel is given the loaded level and the controls it works with; the
// window places its two menu items. When the level changes, a running
// export is stopped (it reads the level's meshes) and the target list is
// emptied. Everything runs on the GUI thread except the export itself, whose
// reports come back to the GUI thread as queued calls.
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

class LoadedLevel;
class TListBox;
class TMenuItem;
class TProgressBar;

struct TargetExportChoice {
    std::string folder;
    ExportFormat format = ExportFormat::Glb;
    bool atlas = false;
};

// The controls the panel works with; they must outlive it.
struct TargetControls {
    TListBox& source;        // meshes are added from its selection
    TListBox& targets;       // the meshes to export
    TListBox& results;       // each file written, or why a mesh was not
    TProgressBar& progress;  // meshes done of those listed
};

class TargetPanel : public QObject {
public:
    // Wires itself to the controls; loaded must outlive it.
    TargetPanel(const LoadedLevel& loaded, TargetControls controls);
    // Stops a running export first.
    ~TargetPanel() override;
    TargetPanel(const TargetPanel&) = delete;
    TargetPanel& operator=(const TargetPanel&) = delete;

    // The meshes listed in the targets list, in list order.
    const std::vector<int>& Targets() const { return targets; }
    // Adds the mesh (once) when the shown level has it.
    void AddMesh(int mesh);
    void AddSelected();
    void AddAll();
    void RemoveSelected();

    // The level changed: stops any export and empties the target side.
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

    // File > "Export Target..." and "Cancel Export", owned by the panel.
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

    const LoadedLevel& loaded;
    TargetControls controls;
    std::vector<int> targets;
    ExportSource source;
    std::atomic<bool> cancel{false};
    std::thread worker;
};
