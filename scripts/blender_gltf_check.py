# Run by blender-check.sh inside Blender: imports one glTF file and prints
# its objects with their parents, its actions, and where the first two mesh
# objects stand and how they are turned (degrees) at two frames of the scene. Exits 1 when nothing is animated.
import math
import sys

import numpy

# Blender 3.4's glTF importer still names numpy.bool, which numpy 1.24 dropped.
numpy.bool = bool

import bpy

bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=sys.argv[-1])
for obj in sorted(bpy.data.objects, key=lambda o: o.name):
    print(f"object {obj.name!r} ({obj.type}), parent {obj.parent.name if obj.parent else None!r}")
for action in bpy.data.actions:
    print(f"action {action.name!r}: frames {tuple(round(f, 2) for f in action.frame_range)}, {len(action.fcurves)} curves")
scene = bpy.context.scene
meshes = [o for o in bpy.data.objects if o.type == "MESH"][:2]
for frame in (int(scene.frame_start), int(scene.frame_start) + 5):
    scene.frame_set(frame)
    places = ", ".join(
        f"{o.name} at {tuple(round(v, 3) for v in o.matrix_world.translation)}"
        f" turned {tuple(round(math.degrees(a), 1) for a in o.matrix_world.to_euler())}"
        for o in meshes)
    print(f"frame {frame}: {places}")
sys.exit(0 if bpy.data.actions else 1)
