/*
 * Writes a mesh as a Wavefront OBJ pair. WriteMtl emits one block per mesh material. SaveObj then
 * builds the whole .obj text in memory (positions, texture coordinates, normals, then faces
 * grouped by material) and writes it in one go. Both files pass through Finish, which turns any
 * stream failure into ExportError. MaterialName is applied in both files so that each usemtl
 * matches its newmtl.
 */
#include "export/ObjWriter.h"

#include <charconv>
#include <fstream>

namespace {

// The shortest text that reads back as the same float.
void AppendFloat(std::string& line, float value) {
    // to_chars picks the shortest digits that read back exactly, so 0.5f appends " 0.5" and 0.1f
    // appends " 0.1".
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    line += ' ';
    line.append(text, result.ptr);
}

// Material names are single words in a .mtl file.
std::string MaterialName(const ExportMaterial& material) {
    std::string name = material.name;
    for (char& c : name) {
        // A space would cut the name after its first word, so "red cloth" becomes "red_cloth".
        if (c == ' ') {
            c = '_';
        }
    }
    return name;
}

void Finish(std::ofstream& out, const std::filesystem::path& file) {
    out.close();
    // The check comes after close so that a failed final flush also counts as a write failure.
    if (out.fail()) {
        throw ExportError("cannot write " + file.string());
    }
}

void WriteMtl(const ExportMesh& mesh, const std::filesystem::path& mtlFile,
              const std::vector<std::string>& imageFiles) {
    std::ofstream out(mtlFile, std::ios::binary);
    out << "# " << mesh.name << '\n';
    for (const ExportMaterial& material : mesh.materials) {
        out << "\nnewmtl " << MaterialName(material) << "\nKa 0 0 0\nKs 0 0 0\nillum 1\n";
        // Materials without a picture get a plain mid-grey diffuse colour and no map.
        if (material.image < 0) {
            out << "Kd 0.5 0.5 0.5\n";
            continue;
        }
        const std::string& picture = imageFiles[static_cast<std::size_t>(material.image)];
        // A white diffuse colour shows the texture's colours unchanged. map_d reuses the same
        // picture, so its alpha channel cuts the mask.
        out << "Kd 1 1 1\nmap_Kd " << picture << '\n';
        if (material.alphaMask) {
            out << "map_d " << picture << '\n';
        }
    }
    Finish(out, mtlFile);
}

}  // namespace

void SaveObj(const ExportMesh& mesh, const std::filesystem::path& objFile, const std::filesystem::path& mtlFile,
             const std::vector<std::string>& imageFiles) {
    // The .mtl is written first. The .obj names it only by file name, so a reader looks for it
    // beside the .obj.
    WriteMtl(mesh, mtlFile, imageFiles);
    std::ofstream out(objFile, std::ios::binary);
    std::string text = "# " + mesh.name + "\nmtllib " + mtlFile.filename().string() + "\no " + mesh.name + '\n';
    for (const auto& p : mesh.positions) {
        text += 'v';
        AppendFloat(text, p[0]);
        AppendFloat(text, p[1]);
        AppendFloat(text, p[2]);
        text += '\n';
    }
    for (const auto& t : mesh.texCoords) {
        text += "vt";
        AppendFloat(text, t[0]);
        // Flips v, so a stored 0.25 is written as 0.75.
        AppendFloat(text, 1.0f - t[1]);
        text += '\n';
    }
    for (const auto& n : mesh.normals) {
        text += "vn";
        AppendFloat(text, n[0]);
        AppendFloat(text, n[1]);
        AppendFloat(text, n[2]);
        text += '\n';
    }
    const bool withNormals = !mesh.normals.empty();
    for (const ExportPrimitive& primitive : mesh.primitives) {
        text += "usemtl " + MaterialName(mesh.materials[static_cast<std::size_t>(primitive.material)]) + '\n';
        // Indices come in threes, one triangle per f line.
        for (std::size_t i = 0; i < primitive.indices.size(); i += 3) {
            text += 'f';
            for (std::size_t k = 0; k < 3; ++k) {
                // OBJ counts from 1, and one number indexes position, texture coordinate and
                // normal alike, so vertex 0 is written "1/1" or "1/1/1".
                const std::string index = std::to_string(primitive.indices[i + k] + 1);
                text += ' ' + index + '/' + index;
                if (withNormals) {
                    text += '/' + index;
                }
            }
            text += '\n';
        }
    }
    out << text;
    Finish(out, objFile);
}
