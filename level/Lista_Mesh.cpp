#include "level/Lista_Mesh.h"

#include <limits>

#include "level/ByteCursor.h"

namespace {

template <typename T>
void ReadValue(T& value, ByteCursor& cursor) {
    ReadBytes(&value, sizeof(T), cursor);
}

// Moves past n bytes exactly as ReadBytes would, without copying them.
void SkipBytes(uint32_t n, ByteCursor& cursor) {
    if (cursor.data == nullptr || cursor.offset > cursor.size) {
        return;
    }
    if (cursor.size - cursor.offset < n) {
        const uint32_t room = std::numeric_limits<uint32_t>::max() - cursor.offset;
        cursor.offset = n > room ? std::numeric_limits<uint32_t>::max() : cursor.offset + n;
        return;
    }
    cursor.offset += n;
}

// Whether a record's arrays are copied or only stepped over.
enum class Arrays { Copy, Skip };

// Reads count records into array when count is above 0; leaves it empty
// otherwise. A refused read leaves the cursor exhausted, which the caller sees.
template <typename T>
void ReadArray(std::vector<T>& array, int32_t count, ByteCursor& cursor, Arrays arrays) {
    if (count <= 0) {
        return;
    }
    const auto byteCount = static_cast<uint32_t>(static_cast<size_t>(count) * sizeof(T));
    if (arrays == Arrays::Skip) {
        SkipBytes(byteCount, cursor);
        return;
    }
    array.resize(static_cast<size_t>(count));
    ReadBytes(array.data(), byteCount, cursor);
}

bool CursorExhausted(const ByteCursor& cursor) {
    return cursor.offset > cursor.size;
}

// Reads one record at the cursor. Returns null when the record's data runs
// past the end of the block. A missing filler after complete data is no loss,
// so such a record is kept.
std::unique_ptr<trMesh> ReadMesh(ByteCursor& cursor, Arrays arrays) {
    const uint32_t start = cursor.offset;
    auto mesh = std::make_unique<trMesh>();
    ReadValue(mesh->centre.x, cursor);
    ReadValue(mesh->centre.y, cursor);
    ReadValue(mesh->centre.z, cursor);
    ReadValue(mesh->radius, cursor);
    ReadValue(mesh->numVertices, cursor);
    ReadArray(mesh->vertices, mesh->numVertices, cursor, arrays);
    ReadValue(mesh->numNormals, cursor);
    ReadArray(mesh->normals, mesh->numNormals, cursor, arrays);
    ReadArray(mesh->lights, -static_cast<int32_t>(mesh->numNormals), cursor, arrays);
    ReadValue(mesh->numTexturedQuads, cursor);
    ReadArray(mesh->texturedQuads, mesh->numTexturedQuads, cursor, arrays);
    ReadValue(mesh->numTexturedTriangles, cursor);
    ReadArray(mesh->texturedTriangles, mesh->numTexturedTriangles, cursor, arrays);
    if (CursorExhausted(cursor)) {
        return nullptr;
    }
    if (((cursor.offset - start) & 3u) != 0) {
        uint16_t filler = 0;
        ReadValue(filler, cursor);
    }
    return mesh;
}

}  // namespace

std::string MeshLabel(int64_t position) { return "Objeto:" + std::to_string(position); }

Lista_Mesh::Lista_Mesh() = default;

Lista_Mesh::~Lista_Mesh() {
    buffers.reset();
    // Unlinked one node at a time so a long list cannot exhaust the stack.
    while (head) {
        head = std::move(head->next);
    }
    tail = nullptr;
}

void Lista_Mesh::Append(std::unique_ptr<trMesh> mesh) {
    auto node = std::make_unique<MeshNode>();
    node->mesh = std::move(mesh);
    MeshNode* added = node.get();
    positions.push_back(added->mesh.get());
    if (tail) {
        tail->next = std::move(node);
    } else {
        head = std::move(node);
    }
    tail = added;
    ++count;
}

int Lista_Mesh::GetMesh(int32_t position, trMesh*& out) const {
    if (position < 0 || static_cast<size_t>(position) >= positions.size()) {
        return 0;
    }
    out = positions[static_cast<size_t>(position)];
    return 1;
}

dxBufferTextura* Lista_Mesh::GetBuffer(int32_t position) const {
    return buffers ? buffers->Get(position) : nullptr;
}

int ParseMeshes(const uint8_t* data, uint32_t byteCount, Lista_Mesh*& list) {
    ByteCursor cursor;
    InitCursor(cursor, byteCount, data);
    if (byteCount == 0 || data == nullptr) {
        return 0;
    }
    // Handed over before any record is read, so the caller owns the list
    // even if reading throws.
    list = new Lista_Mesh();
    while (cursor.offset < byteCount) {
        std::unique_ptr<trMesh> mesh = ReadMesh(cursor, Arrays::Copy);
        if (!mesh) {
            break;
        }
        list->Append(std::move(mesh));
    }
    return 1;
}

MeshRecordFit FitMeshRecords(const uint8_t* data, uint32_t byteCount) {
    MeshRecordFit fit;
    if (byteCount == 0 || data == nullptr) {
        return fit;
    }
    ByteCursor cursor;
    InitCursor(cursor, byteCount, data);
    while (cursor.offset < byteCount) {
        const uint32_t start = cursor.offset;
        if (!ReadMesh(cursor, Arrays::Skip)) {
            fit.lastDropped = true;
            fit.droppedAt = start;
            break;
        }
        ++fit.kept;
        fit.recordOffsets.push_back(start);
    }
    return fit;
}
