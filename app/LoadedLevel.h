// The level the viewer has open, shared by its windows: the level record,
// its texture pages and mesh list (the buffers uploaded on the main window's
// device), each mesh's facts, the level's objects and what its load found
// damaged.
//
// The main window opens levels into it (Show) and lets them go (Drop). A
// window or panel that shows something of the level takes the session as an
// argument and listens to LevelChanged: it is told once a level has gone
// (nothing is shown any more) and once a new one is in place, and lets go
// of anything it took from an earlier level when told. While a level is
// being read and prepared the session shows none.
//
// Ownership: the storage is the viewer's process-wide state (level,
// textures, meshList in app/Main.h), which the session is given and then
// manages; the facts and objects are the session's own. A dropped level's
// pages and mesh list are released only after every listener has been told.
//
// Damaged input: whatever the load left in the record is shown as it is;
// the facts and objects check every index they follow.
//
// Threads: the GUI thread only. Work on other threads that reads the level
// (an export) is stopped by its owner when told of the change.
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/MeshFacts.h"
#include "geometry/OpenLevel.h"
#include "level/LevelDamage.h"

class Lista_Mesh;
class ObjectLibrary;
class trTextura;
struct trLevel;

class LoadedLevel : public QObject {
    Q_OBJECT

public:
    // The session over the given storage, which must outlive it; nothing is
    // shown until Show.
    LoadedLevel(trLevel& level, std::unique_ptr<trTextura>& textures, std::unique_ptr<Lista_Mesh>& meshList);
    ~LoadedLevel() override;
    LoadedLevel(const LoadedLevel&) = delete;
    LoadedLevel& operator=(const LoadedLevel&) = delete;

    // The level record. It stays when a level is dropped, so a file that
    // cannot be read leaves the previous level to be shown again.
    const trLevel& Level() const { return level; }
    // What the load of the record noticed to be damaged; empty when whole.
    const std::vector<LevelDamage>& Damage() const;

    // True while a level with meshes is shown.
    bool Shown() const { return meshList != nullptr; }
    // Null while none is shown.
    const Lista_Mesh* MeshList() const { return meshList.get(); }
    const trTextura* Textures() const { return textures.get(); }
    int32_t MeshCount() const;
    // The facts of mesh index; null outside the list.
    const MeshFacts* Facts(int32_t index) const;
    // The shown level's moveables and statics; null while none is shown.
    const ObjectLibrary* Objects() const { return objects.get(); }

    // Shows a level prepared from the record and tells the listeners; one
    // without a mesh list shows nothing.
    void Show(OpenedLevel opened);
    // Lets the shown level go: the listeners are told first, then its list
    // (buffers first), pages, facts and objects are released. The record stays.
    void Drop();

signals:
    void LevelChanged();

private:
    trLevel& level;
    std::unique_ptr<trTextura>& textures;
    std::unique_ptr<Lista_Mesh>& meshList;
    std::vector<MeshFacts> facts;
    std::unique_ptr<ObjectLibrary> objects;
};
