// ListBox2, ProgressBar1 and the look of the window after Exit: what the
// window tells about the open level, the selected mesh and itself.
#include "app/Main.h"
#include "app/LoadedLevel.h"
#include "level/LevelDamage.h"
#include "level/trLevel.h"
#include "render/dxDevice8.h"

void TForm1::ShowProgress(int percent) {
    ProgressBar1->setValue(percent);
    ProgressBar1->repaint();
}

void TForm1::ShowMeshFacts(int32_t index) {
    ListBox2->Clear();
    const MeshFacts* facts = loadedLevel.Facts(index);
    if (facts == nullptr) {
        return;
    }
    for (const std::string& line : MeshFactLines(*facts)) {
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
    for (TMenuItem* item :
         {Open1, Recent1, Exit1, FrameMesh1, FrameEachMesh1, ResetView1, PauseSpin1, TransparentCutouts1}) {
        item->SetEnabled(false);
    }
    ListBox1->setEnabled(false);
}

// A file whose level data never inflated, or that could not be read at all,
// is no level; a level the load noticed damage in names the first damage.
void TForm1::ShowLoadStatus(bool loaded) {
    ListBox2->Clear();
    if (!loaded || (level.levelDataSize == 0 && !level.damage.empty())) {
        ShowStatus(kNotALevel);
    } else if (!level.damage.empty()) {
        ShowStatus(DamageText(level.damage.front()));
    }
}
