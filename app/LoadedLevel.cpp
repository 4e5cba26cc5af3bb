#include "app/LoadedLevel.h"

#include <utility>

#include "geometry/trTextura.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "model/ObjectModels.h"

LoadedLevel::LoadedLevel(trLevel& level, std::unique_ptr<trTextura>& textures, std::unique_ptr<Lista_Mesh>& meshList)
    : level(level), textures(textures), meshList(meshList) {}

LoadedLevel::~LoadedLevel() = default;

const std::vector<LevelDamage>& LoadedLevel::Damage() const {
    return level.damage;
}

int32_t LoadedLevel::MeshCount() const {
    return meshList ? meshList->GetCount() : 0;
}

const MeshFacts* LoadedLevel::Facts(int32_t index) const {
    if (!meshList || index < 0 || static_cast<std::size_t>(index) >= facts.size()) {
        return nullptr;
    }
    return &facts[static_cast<std::size_t>(index)];
}

void LoadedLevel::Show(OpenedLevel opened) {
    if (!opened.meshList) {
        Drop();
        return;
    }
    facts = CollectAllMeshFacts(*opened.meshList, level);
    objects = std::make_unique<ObjectLibrary>(level);
    // The pages before the list whose polygons point at them.
    textures = std::move(opened.textures);
    meshList = std::move(opened.meshList);
    emit LevelChanged();
}

void LoadedLevel::Drop() {
    // Taken out of the storage first, so that listeners find nothing shown;
    // released after they have let go, the list (its buffers point at the
    // pages) before the pages.
    const std::unique_ptr<trTextura> oldPages = std::move(textures);
    const std::unique_ptr<ObjectLibrary> oldObjects = std::move(objects);
    const std::unique_ptr<Lista_Mesh> oldList = std::move(meshList);
    facts.clear();
    emit LevelChanged();
}
