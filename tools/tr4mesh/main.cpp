// tr4mesh: a command-line look into Tomb Raider 4 level files.
//   tr4mesh --help | --version
//   tr4mesh info FILE [--json]
//   tr4mesh render FILE --mesh N --out PNG [--size WxH] [--frames K] [--16bit]
//   tr4mesh render FILE --object ID --out PNG [--animation A] [--frame F] [--fit] [--size WxH] [--16bit]
//   tr4mesh render FILE --level [--room N] [--top] --out PNG [--size WxH] [--16bit]
//   tr4mesh objects FILE [--json]
//   tr4mesh sheet FILE --out PNG [--columns C] [--cell WxH]
//   tr4mesh rooms FILE [--json]
//   tr4mesh export FILE (--mesh N ... | --all | --object ID ... | --all-objects) --out PATH
//                  [--format glb|gltf|obj] [--atlas] [--scale S]
//   tr4mesh export FILE --level --out FILE [--format glb|gltf] [--atlas] [--scale S] [--no-statics] [--no-items]
#include <charconv>
#include <iostream>
#include <new>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/tr4mesh/Commands.h"
#include "tools/tr4mesh/QtMessages.h"

namespace {

// Upper bound for each side of --size and --cell.
constexpr int kMaxImageSide = 4096;
// Upper bound for render --frames.
constexpr int kMaxFrames = 1000000;

// Parses "WxH" with both sides in 1..kMaxImageSide; false otherwise.
bool ParseSize(const std::string& text, int& width, int& height) {
    // Splits at the first 'x'. Text without an 'x' is rejected before any number is read.
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) {
        return false;
    }
    // A side is valid only if from_chars reads the whole part, the part is not empty and the value
    // lies in 1..kMaxImageSide. So "160x160" gives 160 and 160, "160x" fails as empty, "0x10"
    // fails the range, and "16x16x2" fails because the height part stops at the second x.
    auto parseSide = [](const char* first, const char* last, int& side) {
        const auto [end, error] = std::from_chars(first, last, side);
        return error == std::errc() && end == last && first != last && side >= 1 && side <= kMaxImageSide;
    };
    const char* begin = text.data();
    // Short-circuit: the height is not parsed when the width fails.
    return parseSide(begin, begin + cross, width) && parseSide(begin + cross + 1, begin + text.size(), height);
}

// A CLI11 validator returns an empty string for valid text and the error message otherwise. "WxH"
// is the name shown in help. It only checks, so main parses the text again after parsing.
const CLI::Validator kSizeValidator(
    [](std::string& text) {
        int width = 0;
        int height = 0;
        return ParseSize(text, width, height)
                   ? std::string()
                   : "size must be WxH with each side from 1 to " + std::to_string(kMaxImageSide) + ", got '" +
                         text + "'";
    },
    "WxH");

// Registers info. Only the file and --json are options; the rest of its work is in RunInfo.
void AddInfo(CLI::App& app, InfoOptions& options) {
    CLI::App* info = app.add_subcommand(
        "info", "List the container fields, every count of the level data, the texture page count and each "
                "mesh's centre, radius and counts.");
    info->add_option("FILE", options.file, "Level file (.tr4)")->required();
    info->add_flag("--json", options.json, "Write one JSON object instead of text");
}

// --size is collected as text into size and turned into render.width and render.height by main
// after parsing.
void AddRender(CLI::App& app, RenderOptions& options, std::string& size) {
    CLI::App* render = app.add_subcommand(
        "render", "Render one mesh as the viewer's 3D panel shows it after K frames (same camera, projection, "
                  "spin and magenta background), one moveable whole in a frame of one of its animations, or the "
                  "level as a place (--level), and write the picture as a PNG.");
    render->add_option("FILE", options.file, "Level file (.tr4)")->required();
    CLI::Option* mesh = render->add_option("--mesh", options.mesh, "Number of the mesh, from 0");
    CLI::Option* object = render->add_option("--object", options.object, "objectID of the moveable to draw whole");
    // --mesh and --object cannot be given together.
    mesh->excludes(object);
    render->add_option("--out", options.out, "PNG file to write")->required();
    render->add_option("--size", size, "Picture size (default: the viewer's panel, 337x377)")
        ->check(kSizeValidator);
    CLI::Option* frames =
        render->add_option("--frames", options.frames, "Frames to run before the picture is taken (default 1)")
            ->check(CLI::Range(1, kMaxFrames))
            ->excludes(object);
    // --animation and --frame need --object.
    render->add_option("--animation", options.animation, "The object's animation, from 0 (default 0)")
        ->needs(object);
    render->add_option("--frame", options.frame, "Frame of the animation, from 0 (default 0)")->needs(object);
    render->add_flag("--fit", options.fit,
                     "Frame the mesh (spinning about the centre of its box) or the object whole, centred and with a "
                     "margin (default: the viewer's camera; for an object, 1000 units in front of its bounds)");
    render->add_flag("--16bit", options.sixteenBit,
                     "Make the adapter refuse 32-bit textures, so the 16-bit pages are used");
    CLI::Option* level = render->add_flag(
        "--level", options.level,
        "Draw the level as a place: its rooms lit by their vertex light, with the statics and items in them, "
        "framed whole from a three-quarter view");
    // --level refuses the mesh, object and frame options, while --room and --top below need it.
    level->excludes(mesh)->excludes(object)->excludes(frames);
    render->add_option("--room", options.room, "With --level: only this room (from 0), framed")->needs(level);
    render->add_flag("--top", options.top, "With --level: seen straight down, orthographic (a map)")->needs(level);
    // The callback runs once the subcommand's options are parsed. It requires one of the three
    // modes, since none is required by itself. RequiredError is a ParseError, so main reports it
    // with the usage status.
    render->callback([mesh, object, level] {
        if (mesh->count() == 0 && object->count() == 0 && level->count() == 0) {
            throw CLI::RequiredError("--mesh, --object or --level");
        }
    });
}

void AddObjects(CLI::App& app, ObjectsOptions& options) {
    CLI::App* objects = app.add_subcommand(
        "objects", "List each moveable (objectID, mesh count, the list numbers of its meshes, animation count, "
                   "bounds assembled in the first frame of its first animation) and each static mesh.");
    objects->add_option("FILE", options.file, "Level file (.tr4)")->required();
    objects->add_flag("--json", options.json, "Write one JSON object instead of text");
}

// Five selections are declared here with their exclusions. Whether at least one was given is
// checked in main after parsing.
void AddExport(CLI::App& app, ExportOptionsCli& options, std::string& format) {
    CLI::App* exportCommand = app.add_subcommand(
        "export", "Write meshes as glTF 2.0 (.glb, or .gltf + .bin + PNG) or OBJ (.obj + .mtl + PNG) files, one "
                  "file per mesh, using every core. With one --mesh, PATH is the file (or a folder to put it in: "
                  "one that exists, or a path ending in /, made as needed); with several or --all, PATH is a folder "
                  "and the files are named objeto_0007.glb and so on. "
                  "--object and --all-objects write moveables whole with their animations instead (glb or gltf; "
                  "moveable_0443.glb and so on in a folder). "
                  "--level writes the whole level as one glTF scene to the file PATH.");
    exportCommand->add_option("FILE", options.file, "Level file (.tr4)")->required();
    CLI::Option* all = exportCommand->add_flag("--all", options.all, "Export every mesh of the level");
    CLI::Option* meshes =
        exportCommand->add_option("--mesh", options.meshes, "Number of a mesh to export, from 0 (several may follow)")
            ->excludes(all);
    CLI::Option* allObjects = exportCommand->add_flag(
        "--all-objects", options.allObjects, "Export every moveable whole and animated, as moveable_0443.glb and so on");
    CLI::Option* objects =
        exportCommand
            ->add_option("--object", options.objects,
                         "objectID of a moveable to export whole, with its animations (several may follow)")
            ->excludes(all)
            ->excludes(meshes)
            ->excludes(allObjects);
    // With the excludes on --mesh, --object and --level, any two of the five selections --all,
    // --mesh, --all-objects, --object and --level conflict.
    allObjects->excludes(all)->excludes(meshes);
    CLI::Option* level =
        exportCommand
            ->add_flag("--level", options.level,
                       "Export the whole level as one glTF scene (glb or gltf): a node per room, lit by its vertex "
                       "light, with the statics and items placed in it")
            ->excludes(all)
            ->excludes(meshes)
            ->excludes(allObjects)
            ->excludes(objects);
    // --no-statics and --no-items only mean something with --level, so CLI11 refuses them without
    // it.
    exportCommand->add_flag("--no-statics", options.noStatics, "With --level: leave the statics out")->needs(level);
    exportCommand->add_flag("--no-items", options.noItems, "With --level: leave the items out")->needs(level);
    exportCommand->add_option("--out", options.out, "File or folder to write")->required();
    // Only the three words pass, so ParseFormat never sees anything else.
    exportCommand->add_option("--format", format, "glb (default), gltf or obj")
        ->check(CLI::IsMember({"glb", "gltf", "obj"}));
    exportCommand->add_flag("--atlas", options.exportOptions.atlas,
                            "Pack only the texture areas each mesh (or each object, with all its parts) uses into one "
                            "picture");
    // The scale must be positive.
    exportCommand->add_option("--scale", options.exportOptions.scale,
                              "Metres per level unit (default 1/512, about life size)")
        ->check(CLI::PositiveNumber);
}

// --cell is collected as text and parsed into sheet.cellWidth and sheet.cellHeight by main.
void AddSheet(CLI::App& app, SheetOptions& options, std::string& cell) {
    CLI::App* sheet = app.add_subcommand(
        "sheet", "Draw every mesh of the level, each framed whole in a cell and labelled Objeto:N under it, into "
                 "one PNG contact sheet (on both cores, through the software Direct3D).");
    sheet->add_option("FILE", options.file, "Level file (.tr4)")->required();
    sheet->add_option("--out", options.out, "PNG file to write")->required();
    // Columns range from 1 to 1000.
    sheet->add_option("--columns", options.columns, "Cells a row (default 8)")->check(CLI::Range(1, 1000));
    sheet->add_option("--cell", cell, "Size of each mesh's picture (default 160x160)")->check(kSizeValidator);
}

// "gltf" and "obj" map to their formats, and anything else to Glb. Given the validator and the
// default "glb", only "glb" reaches the fallback.
ExportFormat ParseFormat(const std::string& format) {
    if (format == "gltf") {
        return ExportFormat::Gltf;
    }
    return format == "obj" ? ExportFormat::Obj : ExportFormat::Glb;
}

// Prints the message with the tool's prefix and hands back the code, so callers can return it
// directly.
int Fail(const std::string& message, int code) {
    std::cerr << "tr4mesh: " << message << '\n';
    return code;
}

}  // namespace

// Parses once, checks what CLI11 cannot, then runs exactly one command. The exit status is 0, 1, 2
// or 3 as the footer describes.
int main(int argc, char** argv) {
    CLI::App app("Lists and renders the meshes and objects of Tomb Raider 4 level files (.tr4).", "tr4mesh");
    app.footer(
        "Exit status: 0 done; 1 failed (file cannot be opened, mesh, object, animation or frame out of range, out "
        "of memory, picture or file not written); 2 bad arguments; 3 the file is damaged (one line names what was "
        "cut and where; what could be read is still listed, rendered or exported).\n"
        "Run 'tr4mesh COMMAND --help' for the options of a command.");
    // TR4_VERSION is joined to the literal at compile time, so it must expand to a string literal.
    app.set_version_flag("--version", "tr4mesh " TR4_VERSION);
    // At most one command; a missing one is reported below, so that an
    // unknown word is named as such rather than as a missing command.
    app.require_subcommand(0, 1);
    // CLI11 binds options by reference, so these objects and strings must outlive app.parse and
    // the dispatch below.
    InfoOptions info;
    RenderOptions render;
    ObjectsOptions objects;
    ExportOptionsCli exportOptions;
    std::string size;
    // With no --format given, the string stays "glb" and ParseFormat yields Glb.
    std::string format = "glb";
    AddInfo(app, info);
    AddRender(app, render, size);
    AddObjects(app, objects);
    AddExport(app, exportOptions, format);
    SheetOptions sheet;
    std::string cell;
    AddSheet(app, sheet, cell);
    RoomsOptions rooms;
    AddRooms(app, rooms);

    DropRuntimeDirWarning();
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& success) {
        return app.exit(success);
    } catch (const CLI::ParseError& error) {
        // Covers unknown options, validator messages and the RequiredError thrown by render's
        // callback, all as status 2.
        return Fail(std::string(error.what()) + " (run tr4mesh --help)", kExitUsage);
    }
    // require_subcommand(0, 1) allows none, so the missing command is reported here.
    if (app.get_subcommands().empty()) {
        return Fail("a command is required: info, render, objects, export, sheet or rooms (run tr4mesh --help)",
                    kExitUsage);
    }
    // Export's need for one selection is checked here, after parsing. Its exclusions cannot
    // express "at least one of five".
    if (app.got_subcommand("export") && !exportOptions.all && exportOptions.meshes.empty() &&
        !exportOptions.allObjects && exportOptions.objects.empty() && !exportOptions.level) {
        return Fail("export needs --mesh N or --all, or --object ID or --all-objects, or --level (run tr4mesh export "
                    "--help)",
                    kExitUsage);
    }

    // Dispatch order: render is the fallthrough because it is the only command left once the
    // others are ruled out.
    try {
        if (app.got_subcommand("info")) {
            return RunInfo(info);
        }
        if (app.got_subcommand("objects")) {
            return RunObjects(objects);
        }
        if (app.got_subcommand("rooms")) {
            return RunRooms(rooms);
        }
        if (app.got_subcommand("sheet")) {
            // kSizeValidator already accepted the text, so the result of ParseSize is not checked.
            // An empty string keeps SheetOptions' default cell size.
            if (!cell.empty()) {
                ParseSize(cell, sheet.cellWidth, sheet.cellHeight);
            }
            return RunSheet(sheet);
        }
        if (app.got_subcommand("export")) {
            // The format is set before choosing the export path, so all three export runners see
            // it.
            exportOptions.exportOptions.format = ParseFormat(format);
            if (exportOptions.level) {
                return RunLevelSceneExport(exportOptions);
            }
            // Moveables are exported when --all-objects or any --object was given; otherwise the
            // meshes are.
            const bool objectsAsked = exportOptions.allObjects || !exportOptions.objects.empty();
            return objectsAsked ? RunObjectExport(exportOptions) : RunExport(exportOptions);
        }
        // As with --cell, the text was already validated. An empty string keeps RenderOptions'
        // default width and height.
        if (!size.empty()) {
            ParseSize(size, render.width, render.height);
        }
        return RunRender(render);
    } catch (const ToolError& error) {
        return Fail(error.what(), kExitFailure);
    } catch (const std::bad_alloc&) {
        // Names the file of whichever command was running. Render is the last fallback, since it
        // is the only command left.
        const std::string& file = app.got_subcommand("info")      ? info.file
                                  : app.got_subcommand("objects") ? objects.file
                                  : app.got_subcommand("export")  ? exportOptions.file
                                  : app.got_subcommand("sheet")   ? sheet.file
                                  : app.got_subcommand("rooms")   ? rooms.file
                                                                  : render.file;
        return Fail("out of memory reading " + file + ": it declares more data than can be held", kExitFailure);
    } catch (const std::exception& error) {
        return Fail(error.what(), kExitFailure);
    }
}
