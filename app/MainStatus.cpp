// ListBox2, ProgressBar1 and the look of the window after Exit: what the
// window tells about the open level, the selected mesh and itself.
#include "app/Main.h"
#include "render/dxDevice8.h"

void TForm1::ShowProgress(int percent) {
    ProgressBar1->setValue(percent);
    ProgressBar1->repaint();
}

void TForm1::ShowMeshFacts(int32_t index) {
    ListBox2->Clear();
    if (index < 0 || static_cast<std::size_t>(index) >= meshFacts.size()) {
        return;
    }
    for (const std::string& line : MeshFactLines(meshFacts[static_cast<std::size_t>(index)])) {
        ListBox2->AddItem(line);
    }
}

void TForm1::ShowStatus(const std::string& line) {
    ListBox2->Clear();
    ListBox2->AddItem(line);
}

// After Exit nothing can be drawn or opened any more: the panel shows the
// clear colour instead of the last frame, ListBox2 says why, and the
// commands that would do nothing are greyed out.
void TForm1::ShowStopped(uint32_t clearColour) {
    Panel1->ShowColour(clearColour);
    ShowStatus(kViewerStopped);
    for (TMenuItem* item : {Open1, Exit1, FrameMesh1, FrameEachMesh1, ResetView1, PauseSpin1, TransparentCutouts1}) {
        item->SetEnabled(false);
    }
    ListBox1->setEnabled(false);
}
